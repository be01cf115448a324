// A batch run tells the instrument exactly what the window tells it for the
// same set-up: the real main window in this process and the real `kathrix
// measure` as a child process, each against its own kathrix-sim, compared on
// the simulators' own command logs.
#include <QApplication>
#include <QPushButton>

#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"
#include "platform/Clocks.h"
#include "platform/QtDialogs.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace kx::test {
namespace {

class BatchSequence : public BatchFixture {};

QPushButton* Button(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* b = top->findChild<QPushButton*>(name)) return b;
  return nullptr;
}

// "Open Setup", "Heater on!", "Measure Curve", "Abort !" (heater off), then
// the window closed, as a user runs one measurement.
std::vector<std::string> WindowRun(const std::string& setup, const std::string& device,
                                   const QString& workDir, std::vector<std::string>& shown) {
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(workDir);
  test::ScriptedDialogs hook;
  hook.fileNames.push_back(setup);
  platform::WaitSkippingClock clock;  // the heater ramp passes at once, as in the batch run
  ui::Options options;
  options.portOverrides = {{1, device}};
  options.clock = &clock;
  options.dialogs = &hook;
  std::vector<std::string> captions;
  {
    auto hub = std::make_unique<ui::UiHub>(options);
    auto window = std::make_unique<ui::MainWindow>(*hub);
    ui::CreateSmallWindows(*hub);
    hub->call(Form1_Load);
    window->show();
    QApplication::processEvents();
    for (const char* name : {"cmdOpenSetup", "cmdMeasStart", "cmdMeasStart", "cmdMeasStop"}) {
      QPushButton* b = Button(name);
      if (!b) {
        ADD_FAILURE() << name << " not found";
        break;
      }
      b->click();
      captions.push_back(Button("cmdMeasStart")->text().toStdString());
    }
    window->close();
    window.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    hub.reset();
  }
  QDir::setCurrent(oldCwd);
  for (const auto& s : hook.shown) shown.push_back(s.kind + ": " + s.text);
  return captions;
}

TEST_F(BatchSequence, BatchRunSendsTheWindowsCommandsForTheSameSetup) {
  const std::string setup = setupPath("sequence.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    AppState& s = app.s;
    s.dblVar1Start = 100;
    s.dblVar1Stop = 200;
    s.intVar1Nintv = 1;
    s.intVar2Count = 2;
    s.dblVar2[0] = -1;
    s.dblVar2[1] = -3.5;
    s.dblConst1 = 150;
    s.dblConst2 = 6.0;
    s.dblDelay = 1;  // an apply command and a settling wait before every point
    s.cboIaRange = 3;
    s.cboIsRange = 5;
    s.cboAverage = 1;
    s.cboCompliance = 4;
  }));

  const QString windowLog = logPath("window.log");
  const QString batchLog = logPath("batch.log");
  SimProcess windowSim({"--tube", "12AU7", "--log"}, windowLog);
  SimProcess batchSim({"--tube", "12AU7", "--log"}, batchLog);
  ASSERT_TRUE(windowSim.error().empty()) << windowSim.error();
  ASSERT_TRUE(batchSim.error().empty()) << batchSim.error();

  // Both runs at once: each waits out its own heater ramp and delays.
  KathrixProcess batchRun(
      {"measure", QString::fromStdString(setup), "--port", QString::fromStdString(batchSim.device())},
      runDir);
  ASSERT_TRUE(batchRun.started());

  ASSERT_TRUE(QDir(root_.path()).mkpath("window"));
  std::vector<std::string> shown;
  const auto captions = WindowRun(setup, windowSim.device(), root_.path() + "/window", shown);
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Heater on !", "Measure Curve", "Measure Curve", "Heater on!"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"message: A new calibration file has been created",
                                             "open: Kathrix setup-file (*.kxs)|*.kxs"}))
      << "the window run went without a fault";

  const KathrixResult r = batchRun.wait();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;

  const auto window = SimCommands(windowLog);
  const auto batch = SimCommands(batchLog);
  EXPECT_EQ(batch, window);
  // And it is the whole road: settings and ping, ten heater steps, the
  // settings again, an apply and a measure command for each of the four
  // points, the end of the run, the heater off.
  ASSERT_EQ(window.size(), 2u + 10u + 1u + 2u * 4u + 2u);
  EXPECT_EQ(window[0], "0000000000" + std::string("84020503"))
      << "compliance 100 mA, 2 averagings, the ranges";
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(window[13 + 2 * p].substr(0, 2), "20");
    EXPECT_EQ(window[14 + 2 * p].substr(0, 2), "10");
    EXPECT_EQ(window[13 + 2 * p].substr(2), window[14 + 2 * p].substr(2))
        << "apply and measure the same point";
  }
  EXPECT_EQ(window[window.size() - 2], kEndOfRunCommand);
  EXPECT_EQ(window.back(), kHeaterOffCommand);
}

}  // namespace
}  // namespace kx::test
