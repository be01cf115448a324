// Ending the program with the heater on or rising: a run or ramp that is
// going ends as "Abort !" ends it, and the heater is switched off with the
// heater command at 0 V before the port closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/Measurement.h"
#include "support/Fakes.h"
#include "support/Instrument.h"

namespace kx {
namespace {

class Shutdown : public ::testing::Test {
 public:
  Shutdown() {
    test::UseType0AtRest(app);
    port.onCommand = [this](const std::string& cmd) -> std::string {
      sent.push_back(cmd);
      if (cmd.starts_with("10") || cmd.starts_with("50")) return test::InstrumentReply(0x100, 0x40);
      return "";
    };
  }
  void HeaterOn() {
    cmdMeasStart_Click(app);
    ASSERT_EQ(app.s.intMeasStat, MeasStat::Ready);
  }
  int Count(const std::string& code) const { return test::CountWithCode(sent, code); }

  test::TestApp t;
  App& app = t.app;
  test::ScriptedPort& port = t.port;
  std::vector<std::string> sent;
};

TEST_F(Shutdown, NothingRunningSwitchesTheHeaterOffWhenItIsOn) {
  struct Case {
    const char* name;
    void (*prepare)(Shutdown&);
    bool heaterOff;
  };
  const Case cases[] = {
      {"Cold", [](Shutdown&) {}, false},
      {"Ready", [](Shutdown& f) { f.HeaterOn(); }, true},
      // "Send esc" takes the state to idle and leaves the heater where it was.
      {"IdleWithTheHeaterUp",
       [](Shutdown& f) {
         f.HeaterOn();
         f.app.s.intMeasStat = MeasStat::Idle;
       },
       true},
      // After a link fault the port is closed: nothing more is sent.
      {"ReadyButThePortClosed",
       [](Shutdown& f) {
         f.HeaterOn();
         f.port.close();
       },
       false},
  };
  for (const Case& c : cases) {
    Shutdown& f = *this;
    f.sent.clear();
    f.app.s.intMeasStat = MeasStat::Idle;
    f.app.s.ProgressBar1 = 0;
    c.prepare(f);
    f.sent.clear();
    EXPECT_EQ(PrepareClose(app, true, false), CloseStep::kClose) << c.name;
    EXPECT_EQ(sent,
              c.heaterOff ? std::vector<std::string>{test::kHeaterOffCommand} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle) << c.name;
    EXPECT_EQ(app.s.ProgressBar1, 0) << c.name;
    EXPECT_TRUE(t.dlg.shown.empty()) << c.name;
  }
}

TEST_F(Shutdown, ClosedDuringARunAsksThenEndsItAndSwitchesTheHeaterOff) {
  HeaterOn();
  int rows = 0;
  CloseStep step = CloseStep::kClose;
  t.pump.onProcessEvents = [&] {
    if (++rows == 4) step = PrepareClose(app, true, true);
  };
  sent.clear();
  cmdMeasStart_Click(app);  // the run, closed at its fourth row
  t.pump.onProcessEvents = nullptr;
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "question");
  EXPECT_EQ(t.dlg.shown[0].text, "A measurement is running. Stop it, switch the heater off and quit?");
  EXPECT_EQ(step, CloseStep::kAfterHandler);
  // Ended as "Abort !" ends it: the point whose turn it was is still
  // measured, then the end of run follows.
  EXPECT_EQ(Count("10"), 4);
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent.back().starts_with("30"));
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(app.s.blnCloseRequested);
  // The close that follows once the run has returned switches the heater off.
  sent.clear();
  EXPECT_EQ(PrepareClose(app, true, false), CloseStep::kClose);
  EXPECT_EQ(sent, std::vector<std::string>{test::kHeaterOffCommand});
  EXPECT_EQ(t.dlg.shown.size(), 1u) << "asked once";
  EXPECT_FALSE(app.s.blnCloseRequested);
}

TEST_F(Shutdown, NoKeepsTheRunGoing) {
  HeaterOn();
  t.dlg.answers = {false};
  int rows = 0;
  CloseStep step = CloseStep::kClose;
  t.pump.onProcessEvents = [&] {
    if (++rows == 2) step = PrepareClose(app, true, true);
  };
  sent.clear();
  cmdMeasStart_Click(app);
  EXPECT_EQ(step, CloseStep::kStay);
  EXPECT_EQ(Count("10"), 11) << "the whole sweep";
  EXPECT_FALSE(app.s.blnCloseRequested);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
}

TEST_F(Shutdown, ASignalDuringARunEndsItWithoutAQuestion) {
  HeaterOn();
  int rows = 0;
  CloseStep step = CloseStep::kClose;
  t.pump.onProcessEvents = [&] {
    if (++rows == 2) step = PrepareClose(app, false, true);
  };
  cmdMeasStart_Click(app);
  EXPECT_EQ(step, CloseStep::kAfterHandler);
  EXPECT_TRUE(t.dlg.shown.empty());
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(app.s.blnCloseRequested);
}

TEST_F(Shutdown, ClosedDuringTheHeaterRampSwitchesTheHeaterOffWithoutAQuestion) {
  int waits = 0;
  CloseStep step = CloseStep::kClose;
  t.pump.onProcessEvents = [&] {
    if (++waits == 30) step = PrepareClose(app, true, true);  // part way up the ramp
  };
  cmdMeasStart_Click(app);
  t.pump.onProcessEvents = nullptr;
  EXPECT_EQ(step, CloseStep::kAfterHandler);
  EXPECT_TRUE(t.dlg.shown.empty());
  const int heaterCommands = Count("40");
  EXPECT_GT(heaterCommands, 0);
  EXPECT_LT(heaterCommands, 10) << "the ramp did not go on";
  EXPECT_EQ(sent.back(), test::kHeaterOffCommand);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  sent.clear();
  EXPECT_EQ(PrepareClose(app, true, false), CloseStep::kClose);
  EXPECT_TRUE(sent.empty()) << "already off";
}

}  // namespace
}  // namespace kx
