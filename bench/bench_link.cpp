// Throughput of the serial link against the simulated instrument paced at
// 9600 baud: one character time (10 bits) per character each way.
//
// A measure point is the measure command (18 characters, each echoed before
// the next is sent) and its 38-character reply, so the line alone needs
// 18 x 2 + 38 = 74 character times, 77.08 ms. Reported per point:
//   ratio    wall time of the median point over that wire-time limit
//            (target <= 1.02); ratio_mean the same for the mean
//   cpu_pct  the program's CPU time over the wall time, in % (target < 2)
//
// Set-ups: the program's real serial port (its own on Linux and macOS, QSerialPort
// on Windows) against kathrix-sim on a pseudo-terminal
// (the program's CPU only; the simulator is another process), alone and
// inside the program's windows; and the in-process simulated port pacing on
// the real clock.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "QtBenchMain.h"
#include "e2e/SimProcess.h"
#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Link.h"
#include "platform/Clocks.h"
#include "platform/DevicePort.h"
#include "platform/QtDialogs.h"
#include "program/Startup.h"
#include "sim/SimPort.h"
#include "support/Fakes.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace {

constexpr double kBaud = 9600;
constexpr int kWireChars = 18 * 2 + 38;

using kx::bench::ProcessCpuSeconds;
using kx::bench::WallSeconds;

// The link's own surroundings: no windows, the communications panel's model only.
struct Bench {
  explicit Bench(kx::SerialPort& p) : port(p) {
    for (int k = 1; k <= 10; ++k) app.s.dblCalVar[k] = 1.0;
    app.s.intCOMport = 1;
    app.com.loaded = true;
  }
  kx::test::FakeClock pumpClock;
  kx::test::FakeEventPump pump{pumpClock};
  kx::test::ScriptedDialogs dlg;
  kx::test::RecordingCanvas canvas;
  kx::platform::SteadyClock clock;
  kx::SerialPort& port;
  kx::App app{dlg, pump, clock, canvas, port};
};

// Measures points one after another, as a run does, and reports the figures.
void RunPoints(benchmark::State& state, kx::App& app) {
  app.s.dblMeasMX(0, kx::kColVa) = 250;
  app.s.dblMeasMX(0, kx::kColVg) = -2;
  app.s.dblMeasMX(0, kx::kColVf) = 6.3;
  bool fault = false;
  kx::SndSettings(app, fault);
  kx::SetFilament(app, 6.3, fault);
  if (fault) {
    state.SkipWithError("the simulator did not answer");
    return;
  }
  const double wire = kWireChars * kx::sim::CharSecondsAt(kBaud);
  double wall = 0, cpu = 0;
  std::vector<double> perPoint;
  for (auto _ : state) {
    const double w0 = WallSeconds(), c0 = ProcessCpuSeconds();
    std::string cmd, reply;
    kx::ComposeMeasString(app, 0, cmd, kx::protocol::CommandCode::Measure, fault);
    kx::SndString(app, cmd, fault);
    kx::RecString(app, reply, fault);
    kx::DeComposeString(app, 0, reply, fault);
    const double w = WallSeconds() - w0;
    wall += w;
    cpu += ProcessCpuSeconds() - c0;
    perPoint.push_back(w);
    if (fault) {
      state.SkipWithError("link fault");
      return;
    }
    benchmark::DoNotOptimize(app.s.dblMeasMX(0, kx::kColIa));
  }
  if (perPoint.empty()) return;
  const double points = static_cast<double>(perPoint.size());
  std::sort(perPoint.begin(), perPoint.end());
  const double median = perPoint[perPoint.size() / 2];
  state.counters["wire_ms"] = wire * 1e3;
  state.counters["point_ms"] = median * 1e3;
  // The median point: a point that another process on the machine
  // preempted says nothing about the link. The mean is shown beside it.
  state.counters["ratio"] = median / wire;
  state.counters["ratio_mean"] = wall / points / wire;
  state.counters["cpu_ms"] = cpu / points * 1e3;
  state.counters["cpu_pct"] = cpu / wall * 100.0;
}

void BM_MeasurePointPty(benchmark::State& state) {
  kx::test::SimProcess sim({"--baud", QString::number(kBaud)});
  if (!sim.error().empty()) {
    state.SkipWithError(sim.error().c_str());
    return;
  }
  const auto port = kx::platform::MakeDevicePort({{1, sim.device()}});
  Bench b(*port);
  RunPoints(state, b.app);
}

// The same inside the program's windows (offscreen): every character sent
// and echoed repaints the communications window, shown here, as the program
// does while it waits for the instrument.
void BM_MeasurePointPtyWindows(benchmark::State& state) {
  kx::test::SimProcess sim({"--baud", QString::number(kBaud)});
  if (!sim.error().empty()) {
    state.SkipWithError(sim.error().c_str());
    return;
  }
  QTemporaryDir dir;  // the calibration file lands here
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  kx::test::ScriptedDialogs hook;  // the new calibration file's message is recorded, not shown
  {
    kx::ui::Options o;
    o.portOverrides = {{1, sim.device()}};
    o.dialogs = &hook;
    kx::ui::UiHub hub(o);
    kx::ui::MainWindow window(hub);
    kx::ui::CreateSmallWindows(hub);
    hub.call(kx::Form1_Load);
    hub.app().s.intCOMport = 1;
    hub.call(kx::cmdDebugCom_Click);
    window.show();
    QApplication::processEvents();
    RunPoints(state, hub.app());
    // What one repaint of the pump costs, in its two parts.
    const double t0 = WallSeconds();
    for (int k = 0; k < 100; ++k) hub.syncAll();
    const double t1 = WallSeconds();
    for (int k = 0; k < 100; ++k) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const double t2 = WallSeconds();
    state.counters["sync_ms"] = (t1 - t0) * 10;
    state.counters["events_ms"] = (t2 - t1) * 10;
    // The hub owns the small windows and deletes them after the main window.
  }
  QDir::setCurrent(cwd);
  for (const auto& shown : hook.shown)
    if (shown.kind == "warning") state.SkipWithError(shown.text.c_str());
}

void BM_MeasurePointInProcess(benchmark::State& state) {
  kx::sim::SimPortOptions o;
  o.charSeconds = kx::sim::CharSecondsAt(kBaud);
  kx::sim::SimPort port(o);
  Bench b(port);
  RunPoints(state, b.app);
}

BENCHMARK(BM_MeasurePointPty)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasurePointPtyWindows)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasurePointInProcess)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWithWindows(argc, argv); }
