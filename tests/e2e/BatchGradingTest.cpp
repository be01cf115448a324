// Grading a box of tubes with the real program on the simulator
// (kathrix quicktest ... --repeat): each tube asked for by its label, tested
// with a ramp of its own, shown, switched off for the swap and kept; the
// matched pairs at the end.
#include <QProcess>

#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"

namespace kx::test {
namespace {

class BatchGrading : public BatchFixture {};

TEST_F(BatchGrading, TubesOneAfterAnotherAreTestedKeptAndMatched) {
  const std::string setup = setupPath("qt.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) { app.s.dblQTTVg = -8.5; }));
  const QString log = logPath("sim.log");
  SimProcess sim({"--tube", "12AU7", "--log"}, log);
  ASSERT_EQ(sim.error(), "");
  const QString lib = runPath("box.sqlite");
  QProcess p;
  p.setProgram(BinDir() + "/kathrix");
  p.setArguments({"quicktest", "triode", QString::fromStdString(setup), "--port",
                  QString::fromStdString(sim.device()), "--repeat", "--tube", "12AU7", "--library", lib,
                  "--tsv", "--quiet"});
  p.setWorkingDirectory(runDir);
  p.setProcessEnvironment(KathrixProcess::Environment(Waits::Skipped));  // each tube's ramp at once
  p.start();
  ASSERT_TRUE(p.waitForStarted(10000));
  // Enter takes T01; the second tube is named; then the input ends.
  p.write("\n  B7 \n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string out = p.readAllStandardOutput().toStdString();
  const std::string err = p.readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode(), 0) << err;

  EXPECT_NE(err.find("Put the first 12AU7 in the socket; its label [T01]: "), std::string::npos) << err;
  EXPECT_NE(err.find("Tube T01 done; put in the next one; its label (end of input: finish) [T02]: "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Tube B7 done; put in the next one; its label (end of input: finish) [B8]: "),
            std::string::npos)
      << err;
  const auto t01 = out.find("== T01 ==\nlblVa1Ia1\t");
  const auto b7 = out.find("== B7 ==\nlblVa1Ia1\t");
  const auto pairs = out.find("== matched pairs ==\nset\tlabel\t");
  ASSERT_NE(t01, std::string::npos) << out;
  ASSERT_NE(b7, std::string::npos) << out;
  ASSERT_NE(pairs, std::string::npos) << out;
  EXPECT_LT(t01, b7);
  EXPECT_LT(b7, pairs);
  const std::string sets = out.substr(pairs);
  EXPECT_NE(sets.find("\n1\tB7\t"), std::string::npos) << sets;
  EXPECT_NE(sets.find("\n1\tT01\t"), std::string::npos) << sets;
  EXPECT_NE(sets.find("\n1\tspread\t"), std::string::npos) << sets;

  // Each tube its own test, with the heater off between them and ramped up
  // again for the next.
  const auto commands = SimCommands(log);
  EXPECT_EQ(CountWithCode(commands, "10"), 10) << "five points a tube";
  std::vector<std::size_t> offs;
  std::size_t secondTestAt = 0;
  int points = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i] == kHeaterOffCommand) offs.push_back(i);
    if (commands[i].rfind("10", 0) == 0 && ++points == 6) secondTestAt = i;
  }
  ASSERT_GE(offs.size(), 2u);
  EXPECT_LT(offs.front(), secondTestAt) << "the heater went off before the second tube";
  EXPECT_EQ(offs.back(), commands.size() - 1);

  const KathrixResult list = RunKathrix({"library", "list", "--library", lib}, runDir);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("\t12AU7\tT01\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\t12AU7\tB7\t"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace kx::test
