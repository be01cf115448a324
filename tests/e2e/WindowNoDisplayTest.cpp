// The windowed program on a machine without a display: a clear message and
// the status of a usage error, not Qt's abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

TEST(WindowNoDisplay, IsToldAndEndsWithStatus2) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir.path());
  p.start(BinDir() + "/kathrix", {"--simulate"});
  ASSERT_TRUE(p.waitForFinished(20000)) << "the program waits without a display";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "aborted";
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_EQ(
      p.readAllStandardError().toStdString(),
      "kathrix: no display to show the window on: DISPLAY and WAYLAND_DISPLAY are not set (the batch modes "
      "need none; see kathrix --help)\n");
  EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "nothing was started";
}

}  // namespace
}  // namespace kx::test
