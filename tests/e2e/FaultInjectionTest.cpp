// What goes wrong on the line in the middle of a run - the instrument stops
// echoing, echoes wrongly, cuts a reply short, falls silent, sends noise, or
// vanishes with its USB adapter - met by the program's real serial-port code
// and kathrix-sim over a pseudo-terminal. Each run ends on the fault path
// with the link's own message, keeps what was measured and the stored copy,
// and the port works again once the instrument is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/MeasMatrix.h"
#include "e2e/PortKinds.h"
#include "e2e/SimProcess.h"
#include "graph/Fitting.h"
#include "instrument/Measurement.h"
#include "platform/Clocks.h"
#include "program/Startup.h"
#include "support/Fakes.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

const char* const kFix = "Fix Connection with Kathrix and Restart Measurement";
const char* const kNoEcho = "Error, Kathrix failed to echo character in reasonable time";
const char* const kWrongEcho = "Error, Kathrix echoed the wrong character";
const char* const kCutReply = "Error, The result string from the Kathrix was interrupted";
const char* const kRefusedToSend = "Error, the serial port refused to send a character to the Kathrix";

// The sweep of every run: two curves of six points.
constexpr int kPoints = 12;
// The point of the second run at which the line fails (rows before it are
// measured by then).
constexpr int kFaultPoint = 5;

// Where in the instrument's count of received characters the c-th character
// (1..18) of point p's measure command of the second run falls. Before it:
// "Heater on!" (settings, ping, one heater command: the ramp is cut short),
// the first run (settings, one measure command per point, end of run) and
// the second run's settings.
int CharOfSecondRun(int point, int c) {
  constexpr int kCommand = 18;
  const int before = 3 + (1 + kPoints + 1) + 1 + (point - 1);
  return before * kCommand + c;
}

// A device name for "Com Port 1" that stays while the device behind it
// changes, as a udev rule gives a USB adapter (/dev/serial/by-id/...): a
// symbolic link to the pseudo-terminal of the simulator of the moment.
class StablePortName {
 public:
  explicit StablePortName(const fs::path& path) : path_(path) {}
  ~StablePortName() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  void pointTo(const std::string& device) {
    std::error_code ec;
    fs::remove(path_, ec);
    fs::create_symlink(device, path_);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// The program's waits on the rig's clock (the heater ramp passes at once,
// the waits for the instrument take their real time); user actions and the
// test's own doings (the cable pulled) run where the program lets events in.
class RigPump : public EventPump {
 public:
  explicit RigPump(Clock& clock) : clock_(clock) {}
  void processEvents() override {
    if (onProcessEvents) onProcessEvents();
  }
  void sleepMs(int ms) override { clock_.sleep(ms / 1000.0); }
  void repaint(Window w) override {
    if (onRepaint) onRepaint(w);
  }
  std::function<void()> onProcessEvents;
  std::function<void(Window)> onRepaint;

 private:
  Clock& clock_;
};

using Rows = std::vector<std::array<double, kMatrixCols>>;

Rows RowsOf(const MeasMatrix& mx, int first, int count) {
  Rows rows;
  for (int r = first; r < first + count; ++r) {
    std::array<double, kMatrixCols> row{};
    for (int c = 0; c < kMatrixCols; ++c) row[static_cast<std::size_t>(c)] = mx(r, c);
    rows.push_back(row);
  }
  return rows;
}

// The program as it runs: the real port and clock; scripted dialogs record
// every message. Each rig works in a folder of its own (start-up writes the
// calibration file there) and names its port there.
class Rig {
 public:
  explicit Rig(test::PortKind kind)
      : home_(fs::current_path()),
        dir_(home_ / ("faults-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        name_((fs::create_directories(dir_), dir_ / "ttyKathrix")),
        port_(test::MakePort(kind, {{1, name_.path()}})) {
    fs::current_path(dir_);
    Form1_Load(app);
    AppState& s = app.s;
    s.intCOMport = 1;
    // Type 0 at its defaults (Vg -10 .. 0 V at Va 200 V), shortened.
    s.intVar1Nintv = 5;
    s.intVar2Count = 2;
    s.dblVar2[0] = 200;
    s.dblVar2[1] = 150;
    dlg.clear();
  }
  ~Rig() {
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Connects an instrument: a simulator started with `args`, behind the
  // port's stable name. An instrument already there is switched off first.
  ::testing::AssertionResult plugIn(const QStringList& args) {
    sim_.reset();
    sim_ = std::make_unique<test::SimProcess>(args);
    if (!sim_->error().empty()) return ::testing::AssertionFailure() << sim_->error();
    name_.pointTo(sim_->device());
    return ::testing::AssertionSuccess();
  }
  // The USB adapter pulled out: the simulator and its pseudo-terminal are gone.
  void pullTheCable() {
    sim_->process().kill();
    sim_->process().waitForFinished(5000);
  }

  // "Heater on!" (supply check, heater ramp), with the second click on the
  // button that jumps to full heater, as an impatient user does.
  void heaterOn() {
    pump.onProcessEvents = [this] {
      if (app.s.intMeasStat == MeasStat::Heating) cmdMeasStart_Click(app);
    };
    cmdMeasStart_Click(app);
    pump.onProcessEvents = nullptr;
  }
  // "Measure Curve": a whole run.
  void measure() { cmdMeasStart_Click(app); }

  int measuredPoints() const {
    int n = 0;
    for (int r = 0; r < kPoints; ++r) n += CurveNumberAt(app.s.dblMeasMX, r) > 0;
    return n;
  }
  const std::string& portName() const { return port_->device(); }
  bool portOpen() const { return port_->isOpen(); }
  std::string devicePath() const { return name_.path(); }

 private:
  fs::path home_, dir_;
  StablePortName name_;

 public:
  test::ScriptedDialogs dlg;
  test::RecordingCanvas canvas;
  platform::WaitSkippingClock clock;
  RigPump pump{clock};

 private:
  std::unique_ptr<platform::DevicePort> port_;
  std::unique_ptr<test::SimProcess> sim_;

 public:
  App app{dlg, pump, clock, canvas, *port_};
};

struct LineFault {
  const char* name;
  QStringList simArgs;  // the faulty instrument
  int pullCableAtEcho;  // the cable goes when this character of the fault point's command is echoed (0:
                        // never)
  const char* linkMessage;
  // What the communications window shows as echoed of the failing command:
  // its length (-1: not checked), and whether the last character shown is
  // not the one sent.
  int echoesShown;
  bool lastEchoWrong;
};
void PrintTo(const LineFault& f, std::ostream* os) { *os << f.name; }

QStringList Fault(const std::string& spec) { return {"--fault", QString::fromStdString(spec)}; }

const LineFault kFaults[] = {
    {"StopsEchoingMidCommand", Fault("noecho:" + std::to_string(CharOfSecondRun(kFaultPoint, 9))), 0, kNoEcho,
     8, false},
    {"EchoesWrongly", Fault("wrongecho:" + std::to_string(CharOfSecondRun(kFaultPoint, 9))), 0, kWrongEcho, 9,
     true},
    {"CutsAReplyShort", Fault("cut:20@" + std::to_string(CharOfSecondRun(kFaultPoint, 18))), 0, kCutReply, 18,
     false},
    {"GoesSilent", Fault("noecho:" + std::to_string(CharOfSecondRun(kFaultPoint, 1))), 0, kNoEcho, 0, false},
    // The noise follows the reply of the point before; the next command's
    // first echo is then not what was sent.
    {"SendsGarbageBetweenReplies", Fault("garbage:" + std::to_string(CharOfSecondRun(kFaultPoint - 1, 18))),
     0, kWrongEcho, 1, true},
    {"DisappearsMidCommand", {}, 9, kRefusedToSend, 9, false},
    // Unplugged while a reply is on its way (the instrument had sent part of
    // it): the wait on a port that is gone ends at once.
    {"DisappearsDuringAReply", Fault("cut:20@" + std::to_string(CharOfSecondRun(kFaultPoint, 18))), 18,
     kCutReply, 18, false},
};

class LineFaultMidRun : public ::testing::TestWithParam<std::tuple<LineFault, test::PortKind>> {};

TEST_P(LineFaultMidRun, EndsOnTheFaultPathKeepsTheDataAndWorksAgainWhenTheCableIsBack) {
  const LineFault& f = std::get<0>(GetParam());
  Rig rig(std::get<1>(GetParam()));
  App& app = rig.app;
  ASSERT_TRUE(rig.plugIn(f.simArgs));

  // A first tube measured whole and stored for comparison.
  rig.heaterOn();
  ASSERT_EQ(app.s.intMeasStat, MeasStat::Ready) << ::testing::PrintToString(rig.dlg.warnings());
  rig.measure();
  ASSERT_EQ(rig.measuredPoints(), kPoints);
  ASSERT_TRUE(rig.dlg.warnings().empty()) << ::testing::PrintToString(rig.dlg.warnings());
  cmdStore_Click(app);
  const Rows stored = RowsOf(app.s.dblMeasMX, kStoredRegion, kPoints + 1);
  ASSERT_EQ(RowsOf(app.s.dblMeasMX, kMeasRegion, kPoints), Rows(stored.begin(), stored.end() - 1));

  // The second run meets the fault at point kFaultPoint.
  int point = 0;
  Rows measuredBefore;
  rig.pump.onProcessEvents = [&] {
    if (app.s.intMeasStat != MeasStat::Measuring) return;
    if (++point == kFaultPoint) measuredBefore = RowsOf(app.s.dblMeasMX, kMeasRegion, kFaultPoint - 1);
  };
  // The fault point's own command: its labels start empty (until then they
  // still show the command before).
  bool ownCommand = false, pulled = false;
  if (f.pullCableAtEcho > 0) {
    rig.pump.onRepaint = [&, at = static_cast<std::size_t>(f.pullCableAtEcho)](Window w) {
      if (pulled || w != Window::Com || point != kFaultPoint) return;
      if (app.com.lblStringSend.empty()) ownCommand = true;
      if (ownCommand && app.com.lblStringEcho.size() == at) {
        pulled = true;
        rig.pullTheCable();
      }
    };
  }
  const auto start = std::chrono::steady_clock::now();
  rig.measure();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rig.pump.onProcessEvents = nullptr;
  rig.pump.onRepaint = nullptr;

  // The link's message, then the fault path's, and nothing else.
  EXPECT_EQ(rig.dlg.warnings(), (std::vector<std::string>{f.linkMessage, kFix}));
  EXPECT_EQ(point, kFaultPoint) << "the fault came at the point it was meant for";
  const std::string& sent = app.com.lblStringSend;
  const std::string& echoed = app.com.lblStringEcho;
  EXPECT_EQ(echoed.size(), static_cast<std::size_t>(f.echoesShown));
  if (echoed.size() == static_cast<std::size_t>(f.echoesShown) && sent.size() >= echoed.size()) {
    const std::size_t good = f.lastEchoWrong ? echoed.size() - 1 : echoed.size();
    EXPECT_EQ(echoed.substr(0, good), sent.substr(0, good));
    if (f.lastEchoWrong) {
      EXPECT_NE(echoed.back(), sent[echoed.size() - 1]);
    }
  }
  EXPECT_LT(took, 15.0) << "no wait beyond the link's own time-outs";
  // Back at idle with the port closed, the program ready for the next click.
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_TRUE(app.s.cmdMeasStartEnabled);
  EXPECT_FALSE(rig.portOpen());
  // The points measured before the fault are kept as they were; the failed
  // one and the rest stay unmeasured. The stored copy is untouched.
  ASSERT_EQ(measuredBefore.size(), static_cast<std::size_t>(kFaultPoint - 1));
  EXPECT_EQ(RowsOf(app.s.dblMeasMX, kMeasRegion, kFaultPoint - 1), measuredBefore);
  EXPECT_EQ(rig.measuredPoints(), kFaultPoint - 1);
  for (int r = kFaultPoint - 1; r < kPoints; ++r) EXPECT_LT(app.s.dblMeasMX(r, kColCurve), 0) << "row " << r;
  EXPECT_EQ(RowsOf(app.s.dblMeasMX, kStoredRegion, kPoints + 1), stored);

  // The cable is back: a sound instrument behind the same name. The port
  // opens again there, and a whole run goes through.
  rig.dlg.clear();
  ASSERT_TRUE(rig.plugIn({}));
  rig.heaterOn();
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(rig.portName(), rig.devicePath());
  rig.measure();
  EXPECT_TRUE(rig.dlg.warnings().empty()) << ::testing::PrintToString(rig.dlg.warnings());
  EXPECT_EQ(rig.measuredPoints(), kPoints);
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Ready);
  EXPECT_EQ(RowsOf(app.s.dblMeasMX, kStoredRegion, kPoints + 1), stored);
  cmdMeasStop_Click(app);  // heater off
  EXPECT_EQ(app.s.intMeasStat, MeasStat::Idle);
  EXPECT_TRUE(rig.dlg.warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(OnThePseudoTerminal, LineFaultMidRun,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::ValuesIn(test::kPortKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<LineFault, test::PortKind>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  test::PortKindName({std::get<1>(info.param), info.index});
                         });

}  // namespace
}  // namespace kx
