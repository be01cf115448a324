// The end-to-end tests run the real serial-port code, which wants a Qt
// application object; the batch tests also drive the real main window, so it
// is a widget application on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Scratch data and settings folders, whoever runs the tests: the user's
  // library and remembered settings are never read or written.
  QTemporaryDir scratch;
  for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
    if (qEnvironmentVariableIsEmpty(var)) qputenv(var, (scratch.path() + "/" + var).toUtf8());
  if (qEnvironmentVariableIsEmpty("KATHRIX_SETTINGS"))
    qputenv("KATHRIX_SETTINGS", (scratch.path() + "/kathrix-test.ini").toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
