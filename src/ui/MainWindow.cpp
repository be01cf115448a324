#include "ui/MainWindow.h"

namespace kx::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { setWindowTitle("Kathrix (V3.10)"); }

}  // namespace kx::ui
