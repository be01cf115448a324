#pragma once
// The real `kathrix` program run as a child process for the batch tests, the
// simulator's command log, set-up files written by the program itself, and
// readers for the files a batch run writes.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "program/Startup.h"
#include "setup/MeasTypes.h"
#include "setup/SetupFile.h"
#include "support/Fakes.h"
#include "support/Instrument.h"
#include "support/TextFields.h"

namespace kx::test {

inline QString BinDir() {
  const char* dir = std::getenv("KATHRIX_BIN_DIR");
  return dir && *dir ? QString::fromUtf8(dir) : QCoreApplication::applicationDirPath();
}

struct KathrixResult {
  bool finished = false;    // ended by itself within the time allowed
  bool normalExit = false;  // not killed by a signal
  int exitCode = -1;
  std::string out, err;
  // The lines of standard error.
  std::vector<std::string> errLines() const { return SplitLines(err); }
};

// How the program's own waits (the heater ramp, the settling delays) pass:
// at once, unless a test needs them to take their time (a signal in the
// middle of the ramp, the progress line while it rises).
enum class Waits { Skipped, RealTime };

// `kathrix` started in a working directory of its own.
class KathrixProcess {
 public:
  KathrixProcess(const QStringList& args, const QString& workDir, Waits waits = Waits::Skipped)
      : KathrixProcess(BinDir() + "/kathrix", args, workDir, Environment(waits)) {}
  // Another program (the shell that runs a command line as written), in the
  // environment `env`.
  KathrixProcess(const QString& program, const QStringList& args, const QString& workDir,
                 const QProcessEnvironment& env) {
    proc_.setProcessEnvironment(env);
    proc_.setProgram(program);
    proc_.setArguments(args);
    proc_.setWorkingDirectory(workDir);
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start();
    started_ = proc_.waitForStarted(10000);
  }
  // This process's environment with the waits as asked.
  static QProcessEnvironment Environment(Waits waits) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (waits == Waits::Skipped) {
      env.insert("KATHRIX_TEST_SKIP_WAITS", "1");
    } else {
      env.remove("KATHRIX_TEST_SKIP_WAITS");
    }
    return env;
  }
  ~KathrixProcess() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished(5000);
    }
  }
  KathrixProcess(const KathrixProcess&) = delete;
  KathrixProcess& operator=(const KathrixProcess&) = delete;

  bool started() const { return started_; }
  void signal(int sig) { ::kill(static_cast<pid_t>(proc_.processId()), sig); }
  qint64 pid() const { return proc_.processId(); }
  bool running() const { return proc_.state() != QProcess::NotRunning; }
  KathrixResult wait(int ms = 120000) {
    KathrixResult r;
    // A process that already ended while events were processed is finished
    // too (waitForFinished says false for it).
    r.finished = started_ && (proc_.state() == QProcess::NotRunning || proc_.waitForFinished(ms));
    r.normalExit = r.finished && proc_.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.normalExit ? proc_.exitCode() : -1;
    r.out = proc_.readAllStandardOutput().toStdString();
    r.err = proc_.readAllStandardError().toStdString();
    return r;
  }
  // What standard output holds so far, waiting a moment for the first of it.
  std::string outputSoFar() {
    if (proc_.bytesAvailable() == 0) proc_.waitForReadyRead(5000);
    return proc_.readAllStandardOutput().toStdString();
  }

 private:
  QProcess proc_;
  bool started_ = false;
};

inline KathrixResult RunKathrix(const QStringList& args, const QString& workDir, int ms = 120000,
                                Waits waits = Waits::Skipped) {
  KathrixProcess p(args, workDir, waits);
  if (!p.started()) return {};
  return p.wait(ms);
}

// The commands in the log that `kathrix-sim --log` writes to its standard
// error, in the order received (the escape is logged as "'").
inline std::vector<std::string> SimCommands(const QString& logFile) {
  std::vector<std::string> commands;
  const auto text = ReadWholeFile(logFile.toStdString());
  if (!text) return commands;
  const std::string prefix = "kathrix-sim: ";
  for (const std::string& line : SplitLines(*text))
    if (line.rfind(prefix, 0) == 0) commands.push_back(line.substr(prefix.size()));
  return commands;
}

// Waits until `ready` says true, or the time runs out; says which.
template <class Ready>
bool WaitUntil(Ready ready, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (ready()) return true;
    QThread::msleep(10);
  }
  return false;
}

// Waits until the log holds `count` commands with the code, or the time runs out.
inline bool WaitForCommands(const QString& logFile, const std::string& code, int count, int ms) {
  return WaitUntil([&] { return CountWithCode(SimCommands(logFile), code) >= count; }, ms);
}

inline const std::string kEndOfRunCommand = "30" + std::string(16, '0');

// A set-up file written by the program: start-up, a measurement type chosen
// as its list would choose it, then whatever `configure` changes, saved with
// the program's own writer. Start-up reads the calibration file of the
// current directory, so call this where that does no harm.
inline bool WriteSetup(const std::string& path, int measType, const std::function<void(App&)>& configure) {
  TestApp t;
  Form1_Load(t.app);
  t.app.s.cboMeasType = measType;
  cboMeasType_Click(t.app);
  if (configure) configure(t.app);
  UpdateMeasFields(t.app);
  return SaveSetupToPath(t.app, path);
}

// The numbers of a line separated by blanks; empty when a field is no number.
inline std::vector<double> Numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream in(line);
  std::string field;
  while (in >> field) {
    const auto n = ParseNumber(field);
    if (!n) return {};
    v.push_back(*n);
  }
  return v;
}

inline std::vector<std::string> FileLines(const QString& path) {
  const auto text = ReadWholeFile(path.toStdString());
  return text ? SplitLines(*text) : std::vector<std::string>{};
}

// A fresh directory tree for one test: `setupDir` is the current directory
// while the test runs (the set-up files are written there), `runDir` the
// working directory of the program under test.
class BatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkpath("setup"));
    ASSERT_TRUE(QDir(root_.path()).mkpath("run"));
    setupDir = root_.path() + "/setup";
    runDir = root_.path() + "/run";
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(setupDir);
  }
  void TearDown() override { QDir::setCurrent(oldCwd_); }

  std::string setupPath(const char* name) const { return (setupDir + "/" + name).toStdString(); }
  QString runPath(const char* name) const { return runDir + "/" + name; }
  QString logPath(const char* name) const { return root_.path() + "/" + name; }
  // Files in the working directory of the program, sorted by name.
  std::vector<std::string> runFiles() const {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(runDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
      names.push_back(n.toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir root_;
  QString setupDir, runDir;
  QString oldCwd_;
};

}  // namespace kx::test
