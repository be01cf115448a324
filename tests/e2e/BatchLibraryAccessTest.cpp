// The library from the command line where it cannot do all it is asked: a
// keep refused after a finished run has a status of its own, a reading verb
// creates no library, and a password given on the command line leaves the
// process listing once it is read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fstream>
#include <sstream>

#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

class BatchLibraryAccess : public BatchFixture {
 protected:
  QString library() const { return runPath("tubes.sqlite"); }
};

TEST_F(BatchLibraryAccess, AKeepRefusedAfterAFinishedRunEndsWithStatusFour) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  // The library opens and may be kept in; the record, labelled with blanks
  // only, is refused when it is kept.
  const KathrixResult r =
      RunKathrix({"quicktest", "triode", QString::fromStdString(setup), "--port", "sim:12AU7", "--tsv",
                  "--library", library(), "--tube", "12AU7", "--label", "   "},
                 runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("was not kept"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("lblIa1"), std::string::npos) << "the results are printed: " << r.out;
  const KathrixResult list = RunKathrix({"library", "list", "--library", library()}, runDir);
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "");
}

TEST_F(BatchLibraryAccess, ASignalEndsAKeepThatWaitsForAnotherProgramsLock) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  // Another program stops in the middle of its keep, holding the write lock.
  QProcess holder;
  holder.setProgram(BinDir() + "/library_keeper");
  holder.setArguments({library(), "held", "1", "10", "--pause-in-keep"});
  holder.start();
  ASSERT_TRUE(holder.waitForStarted(10000));
  std::string said;
  while (said.find("paused") == std::string::npos && holder.waitForReadyRead(20000))
    said += holder.readAllStandardOutput().toStdString();
  ASSERT_NE(said.find("paused"), std::string::npos) << holder.readAllStandardError().toStdString();

  QProcess run;
  run.setProgram(BinDir() + "/kathrix");
  run.setArguments({"quicktest", "triode", QString::fromStdString(setup), "--port", "sim:12AU7", "--tsv",
                    "--library", library(), "--tube", "12AU7", "--label", "T1"});
  run.setWorkingDirectory(runDir);
  run.start();
  ASSERT_TRUE(run.waitForStarted(10000));
  // The results are printed before the keep; then it waits.
  std::string out;
  while (out.find("lblIa1") == std::string::npos && run.waitForReadyRead(60000))
    out += run.readAllStandardOutput().toStdString();
  ASSERT_NE(out.find("lblIa1"), std::string::npos) << out;
  QThread::msleep(1000);
  ASSERT_EQ(run.state(), QProcess::Running) << "the keep did not wait for the lock";
  QElapsedTimer told;
  told.start();
  ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
  const bool ended = run.waitForFinished(10000);
  const qint64 took = told.elapsed();
  const std::string err = run.readAllStandardError().toStdString();
  holder.kill();
  holder.waitForFinished(5000);
  ASSERT_TRUE(ended);
  EXPECT_LT(took, 2000);
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 130) << err;
  EXPECT_NE(err.find("given up"), std::string::npos) << err;
}

// kathrix as a user for whom a file is read-only (the tests may run as root,
// whom no permission stops).
KathrixResult RunAsReader(const QStringList& args, const QString& workDir) {
  QProcess p;
  if (geteuid() == 0) {
    p.setProgram("setpriv");
    p.setArguments(QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", BinDir() + "/kathrix"} +
                   args);
  } else {
    p.setProgram(BinDir() + "/kathrix");
    p.setArguments(args);
  }
  p.setWorkingDirectory(workDir);
  p.start();
  KathrixResult r;
  r.finished = p.waitForStarted(10000) && p.waitForFinished(60000);
  r.normalExit = r.finished && p.exitStatus() == QProcess::NormalExit;
  r.exitCode = r.normalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

TEST_F(BatchLibraryAccess, AReadOnlyLibraryFileIsListedExportedAndMatched) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, nullptr));
  // The library in a folder of its own, made by two kept quick tests.
  ASSERT_TRUE(QDir(runDir).mkpath("shop"));
  const QString lib = runPath("shop/tubes.sqlite");
  std::vector<std::unique_ptr<KathrixProcess>> runs;
  for (const char* label : {"A", "B"})
    runs.push_back(std::make_unique<KathrixProcess>(
        QStringList{"quicktest", "triode", QString::fromStdString(setup), "--port", "sim:12AU7", "--library",
                    lib, "--tube", "12AU7", "--label", label},
        runDir));
  for (auto& p : runs) ASSERT_EQ(p->wait().exitCode, 0);
  QFile f(lib);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  ASSERT_FALSE(QFile::exists(lib + "-wal"));
  // The file and its folder read-only; the files written go to a folder
  // anyone may write.
  ASSERT_EQ(chmod(lib.toLocal8Bit().constData(), 0444), 0);
  ASSERT_EQ(chmod(runPath("shop").toLocal8Bit().constData(), 0555), 0);
  ASSERT_TRUE(QDir(runDir).mkpath("out"));
  ASSERT_EQ(chmod(runPath("out").toLocal8Bit().constData(), 0777), 0);
  chmod(QFileInfo(runDir).absolutePath().toLocal8Bit().constData(), 0755);
  chmod(runDir.toLocal8Bit().constData(), 0755);
  const KathrixResult list = RunAsReader({"library", "list", "--library", lib}, runPath("out"));
  const KathrixResult exported =
      RunAsReader({"library", "export", "1", "--library", lib, "--csv", "a.csv"}, runPath("out"));
  const KathrixResult pairs = RunAsReader(
      {"match", "pairs", "--library", lib, "--tube", "12AU7", "--tolerance", "5"}, runPath("out"));
  const KathrixResult keep = RunAsReader({"quicktest", "triode", QString::fromStdString(setup), "--port",
                                          "sim:12AU7", "--library", lib, "--tube", "12AU7", "--label", "C"},
                                         runPath("out"));
  chmod(runPath("shop").toLocal8Bit().constData(), 0755);
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(SplitLines(list.out).size(), 2u) << list.out;
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_TRUE(QFile::exists(runPath("out/a.csv")));
  EXPECT_EQ(pairs.exitCode, 0) << pairs.err;
  EXPECT_NE(pairs.out.find('A'), std::string::npos) << pairs.out;
  // Keeping is refused before anything is measured.
  EXPECT_EQ(keep.exitCode, 2) << keep.err;
  EXPECT_NE(keep.err.find("read-only"), std::string::npos) << keep.err;
  EXPECT_EQ(keep.out, "");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before) << "the library was written";
  EXPECT_EQ(QDir(runPath("shop")).entryList(QDir::Files | QDir::Hidden), QStringList{"tubes.sqlite"});
}

TEST_F(BatchLibraryAccess, AReadingVerbCreatesNoLibrary) {
  const QStringList verbs[] = {{"library", "list"},
                               {"library", "export", "1", "--csv", "r.csv"},
                               {"match", "pairs", "--tube", "12AX7"}};
  for (QStringList args : verbs) {
    args << "--library" << runPath("typo.sqlite");
    const KathrixResult r = RunKathrix(args, runDir);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_NE(r.err.find("no library at"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(runPath("typo.sqlite")));
  }
}

TEST_F(BatchLibraryAccess, APasswordOnTheCommandLineLeavesTheProcessListing) {
  // A server that takes the connection and never answers: the program
  // waits there long enough to be looked at.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(s, 8), 0);
  socklen_t size = sizeof at;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const QString url = QString("postgresql://kx:S3cr-et@127.0.0.1:%1/tubes?connect_timeout=5&password=Pw-2")
                          .arg(ntohs(at.sin_port));
  KathrixProcess p({"library", "list", "--library=" + url}, runDir);
  ASSERT_TRUE(p.started());
  std::string cmdline;
  // Read once the arguments are read (at once) and before the 5 s are up.
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::ifstream f("/proc/" + std::to_string(p.pid()) + "/cmdline");
        std::stringstream text;
        text << f.rdbuf();
        cmdline = text.str();
        return cmdline.find("127.0.0.1") != std::string::npos && cmdline.find("S3cr") == std::string::npos;
      },
      3000));
  EXPECT_EQ(cmdline.find("S3cr-et"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("Pw-2"), std::string::npos) << cmdline;
  const KathrixResult r = p.wait(20000);
  close(s);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("timeout"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("S3cr"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Pw-2"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("kx"), std::string::npos) << "no part of the user part: " << r.err;
}

}  // namespace
}  // namespace kx::test
