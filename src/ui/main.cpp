#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  kx::ui::MainWindow w;
  w.show();
  return qapp.exec();
}
