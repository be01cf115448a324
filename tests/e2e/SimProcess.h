#pragma once
// kathrix-sim started as its own process on a pseudo-terminal for one test.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>

namespace kx::test {

class SimProcess {
 public:
  // With a log file, the simulator's standard error (its --log of every
  // command received) goes there instead of a pipe.
  explicit SimProcess(const QStringList& args, const QString& stderrFile = QString()) {
    // The build directory: from ctest's environment, else beside this test.
    const char* dir = std::getenv("KATHRIX_BIN_DIR");
    const QString binDir = dir && *dir ? QString::fromUtf8(dir) : QCoreApplication::applicationDirPath();
    const QString bin = binDir + "/kathrix-sim";
    proc_.setProgram(bin);
    proc_.setArguments(args);
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    if (!stderrFile.isEmpty()) proc_.setStandardErrorFile(stderrFile);
    proc_.start();
    if (!proc_.waitForStarted(10000)) {
      error_ = "cannot start " + bin.toStdString() + ": " + proc_.errorString().toStdString();
      return;
    }
    while (!proc_.canReadLine() && proc_.waitForReadyRead(10000)) {
    }
    device_ = QString::fromUtf8(proc_.readLine()).trimmed().toStdString();
    if (device_.empty())
      error_ = "kathrix-sim printed no device: " + proc_.readAllStandardError().toStdString();
  }
  ~SimProcess() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.terminate();
      if (!proc_.waitForFinished(5000)) {
        proc_.kill();
        proc_.waitForFinished(5000);
      }
    }
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& device() const { return device_; }
  const std::string& error() const { return error_; }
  QProcess& process() { return proc_; }

 private:
  QProcess proc_;
  std::string device_;
  std::string error_;
};

}  // namespace kx::test
