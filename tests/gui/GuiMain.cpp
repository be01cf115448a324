// The window tests need a QApplication (offscreen) around the test run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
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
