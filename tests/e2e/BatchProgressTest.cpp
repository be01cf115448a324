// What a batch run shows while it runs: a progress line on a terminal, none
// in a pipe or with --quiet; and the plot at the size asked for.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "e2e/BatchSupport.h"

namespace kx::test {
namespace {

class BatchProgress : public BatchFixture {};

// A short anode family: two curves of five points.
void ShortFamily(App& app) {
  AppState& s = app.s;
  s.dblVar1Start = 50;
  s.dblVar1Stop = 250;
  s.intVar1Nintv = 4;
  s.intVar2Count = 2;
  s.dblVar2[0] = -1;
  s.dblVar2[1] = -2;
  s.dblConst1 = 200;
  s.dblConst2 = 6.3;
}

// The program run with its standard output and error on a terminal of
// their own (the `script` tool makes one); what the terminal received.
std::optional<std::string> RunOnATerminal(const QStringList& args, const QString& workDir, int& exitCode) {
  const QString script = QStandardPaths::findExecutable("script");
  if (script.isEmpty()) return std::nullopt;
  QString command = BinDir() + "/kathrix";
  for (const QString& a : args) command += " '" + a + "'";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KATHRIX_TEST_SKIP_WAITS", "1");  // the heater's progress, without its ten seconds
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(workDir);
  p.start(script, {"-qec", command, "/dev/null"});
  if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) return std::nullopt;
  exitCode = p.exitCode();
  return p.readAllStandardOutput().toStdString();
}

TEST_F(BatchProgress, ATerminalSeesTheHeaterAndThePointsAPipeAndQuietSeeNothing) {
  const std::string setup = setupPath("short.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, ShortFamily));
  const QStringList run = {"measure", QString::fromStdString(setup), "--port", "sim", "--csv", "f.csv"};

  int status = -1;
  const auto shown = RunOnATerminal(run, runDir, status);
  if (!shown) GTEST_SKIP() << "no `script` tool to give the program a terminal";
  EXPECT_EQ(status, 0) << *shown;
  for (const char* piece : {"\rHeater 10 %, 9 s left\033[K", "\rHeater 90 %, 1 s left\033[K",
                            "\rPoint 1 of 10\033[K", "\rPoint 10 of 10, ", " s left\033[K"})
    EXPECT_NE(shown->find(piece), std::string::npos) << piece << " in " << *shown;
  // The line is taken away at the end: nothing of it is left behind.
  EXPECT_EQ(shown->rfind("\r\033[K"), shown->size() - 4) << *shown;
  EXPECT_EQ(FileLines(runPath("f.csv")).size(), 11u);

  const auto quiet = RunOnATerminal(run + QStringList{"--quiet"}, runDir, status);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quiet->find("Heater"), std::string::npos) << *quiet;
  EXPECT_EQ(quiet->find('\r' + std::string("Point")), std::string::npos) << *quiet;

  const KathrixResult piped = RunKathrix(run, runDir);
  ASSERT_TRUE(piped.finished);
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find("Point"), std::string::npos) << piped.err;
}

// --plot-size draws the graph on a larger picture; an extension of no
// picture format is refused before the heater is touched.
TEST_F(BatchProgress, PlotAtTheSizeAskedForAndOnlyInAKnownFormat) {
  const std::string setup = setupPath("short.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, ShortFamily));
  const QString s = QString::fromStdString(setup);
  const KathrixResult refused = RunKathrix({"measure", s, "--port", "sim", "--plot", "plot.tif"}, runDir);
  ASSERT_TRUE(refused.finished);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("plot.tif"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(".bmp, .png, .svg or .jpg"), std::string::npos) << refused.err;
  EXPECT_FALSE(QFile::exists(runPath("plot.tif")));

  const KathrixResult r = RunKathrix(
      {"measure", s, "--port", "sim", "--plot", "big.jpg", "--plot-size", "1100x720", "--plot", "other.png"},
      runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2) << "--plot given twice";
  EXPECT_NE(r.err.find("--plot is given twice"), std::string::npos) << r.err;
  const KathrixResult sized =
      RunKathrix({"measure", s, "--port", "sim", "--plot", "big.jpg", "--plot-size", "1100x720"}, runDir);
  ASSERT_TRUE(sized.finished);
  EXPECT_EQ(sized.exitCode, 0) << sized.err;
  const QImage big(runPath("big.jpg"), "JPG");
  EXPECT_EQ(big.size(), QSize(1100, 720));
  const KathrixResult standard = RunKathrix({"measure", s, "--port", "sim", "--plot", "std.png"}, runDir);
  ASSERT_TRUE(standard.finished);
  EXPECT_EQ(QImage(runPath("std.png")).size(), QSize(551, 361));
}

}  // namespace
}  // namespace kx::test
