// The windowed program itself ends on SIGTERM, SIGINT, SIGHUP, SIGQUIT and the
// other signals that would end it, however far
// its start-up has come: a tracer left running by a session that is logged
// out or a service that is stopped must not stay behind.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

// Whether the process has its own handler for the signal (the caught mask in
// /proc), that is: whether start-up has come as far as installing it.
bool Catches(qint64 pid, int sig) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask >> (sig - 1) & 1u) != 0;
  }
  return false;
}

struct SignalCase {
  const char* name;
  int sig;
  // Without a calibration file start-up makes one and waits for the OK of its
  // message box; with one it goes on to the event loop.
  bool calibrationFile;
};

const SignalCase kCases[] = {
    {"TermWhileTheNewCalibrationFileIsAnnounced", SIGTERM, false},
    {"IntWhileTheNewCalibrationFileIsAnnounced", SIGINT, false},
    {"HupWhileTheNewCalibrationFileIsAnnounced", SIGHUP, false},
    {"TermWithTheWindowWaiting", SIGTERM, true},
    {"IntWithTheWindowWaiting", SIGINT, true},
    {"HupWithTheWindowWaiting", SIGHUP, true},
    // Every other signal that would end the program goes the same way.
    {"QuitWhileTheNewCalibrationFileIsAnnounced", SIGQUIT, false},
    {"QuitWithTheWindowWaiting", SIGQUIT, true},
    {"Usr1WithTheWindowWaiting", SIGUSR1, true},
    {"Usr2WithTheWindowWaiting", SIGUSR2, true},
    {"AlrmWithTheWindowWaiting", SIGALRM, true},
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class WindowSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WindowSignal, EndsTheProgramAndKeepsTheCalibrationFile) {
  const SignalCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString cal = dir.filePath("Kathrix_3d10.cal");
  const QByteArray written =
      " 1010 'Va Gain\r\n 990 'Vs Gain\r\n 1000 'Ia Gain\r\n 1000 'Is Gain\r\n 1000 'Vsupp\r\n"
      " 1000 'Vgrid Gain\r\n 1000 'Vsat\r\n 1000 'spare\r\n 1000 'spare\r\n 1000 'spare\r\n"
      " 1 'COM port number\r\n";
  if (c.calibrationFile) {
    QFile f(cal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(written);
  }
  KathrixProcess p({"--simulate"}, dir.path());
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(WaitUntil([&] { return Catches(p.pid(), c.sig); }, 20000)) << "no handler installed";
  if (!c.calibrationFile) {
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(cal); }, 20000));
  }
  // Time for the box to be shown, or for the event loop to be entered.
  QThread::msleep(500);
  p.signal(c.sig);
  const KathrixResult r = p.wait(15000);
  ASSERT_TRUE(r.finished) << "still running after the signal";
  EXPECT_TRUE(r.normalExit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  QFile f(cal);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray after = f.readAll();
  if (c.calibrationFile) {
    EXPECT_EQ(after, written);
  } else {
    EXPECT_TRUE(after.startsWith(" 1000 'Va Gain")) << after.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
