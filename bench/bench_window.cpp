// A whole run of 101 points started from the main window, against kathrix-sim
// paced at 9600 baud on a pseudo-terminal, compared in the same benchmark run
// with the fastest possible host: a few lines of POSIX that write each
// character of the same commands, wait for its echo with a blocking read and
// read the 38-character reply, nothing else.
//
// Set-ups, each timed from the start button's click to the end of the run:
//   BM_RunWindowsComShown    the program's windows (offscreen), communications
//                            window shown and following the traffic
//   BM_RunWindowsComHidden   the same with the communications window hidden
//   BM_RunBatch              no windows, as a batch run measures (the plot is
//                            still drawn after every point, on its image)
// Reported per set-up:
//   ratio      run time over the fastest host's time for the same bytes
//              (median run over the fastest host run of the benchmark)
//   cpu_pct    the program's CPU time over the run's wall time, in %
//              (the simulator is another process; the host is not counted)
//   point_ms, host_point_ms   time per point of the program and of the host
//   host_cpu_pct  the fastest host's own CPU share: what the terminal's reads
//              and writes cost in the kernel, the floor under cpu_pct
//
// Beside them, the same three set-ups against the simulated instrument inside
// the process, unpaced (no terminal, no waiting): what the program's own code
// costs per point, apart from the system calls of the line.
//   BM_OwnWork...   own_cpu_point_ms  CPU per point, median of 21 runs
//
// The heater ramp is not part of it: the run starts with the heater on.
// KATHRIX_BENCH_RUNS sets the number of runs per set-up (default 3).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "QtBenchMain.h"
#include "batch/BatchAdapters.h"
#include "e2e/SimProcess.h"
#include "graph/PlotRenderer.h"
#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"
#include "platform/Clocks.h"
#include "platform/DevicePort.h"
#include "platform/QtCanvas.h"
#include "platform/QtDialogs.h"
#include "program/Startup.h"
#include "setup/SweepComposer.h"
#include "setup/Validation.h"
#include "sim/SimPort.h"
#include "support/Fakes.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace {

constexpr double kBaud = 9600;
constexpr int kPoints = 101;
constexpr int kCommandLength = 18;
constexpr int kReplyLength = 38;

using kx::bench::ProcessCpuSeconds;
using kx::bench::WallSeconds;

int Runs() {
  const char* v = std::getenv("KATHRIX_BENCH_RUNS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 3;
}

// The program's port, timing what the program does while the line is idle
// on its account: from a character read to the next character written (the
// host needs next to nothing there), and how much of it lies between one
// point's reply and the next point's command.
class TimingPort : public kx::SerialPort {
 public:
  explicit TimingPort(kx::SerialPort& port) : port_(port) {}
  kx::Status open(int n) override { return port_.open(n); }
  void close() override { port_.close(); }
  bool isOpen() const override { return port_.isOpen(); }
  bool writeByte(char c) override {
    if (lastRead_ > 0) {
      const double idle = WallSeconds() - lastRead_;
      (readsSinceWrite_ > 1 ? betweenPoints : withinCommands) += idle;
    }
    lastRead_ = 0;
    readsSinceWrite_ = 0;
    return port_.writeByte(c);
  }
  bool waitForByte(double timeout) override { return port_.waitForByte(timeout); }
  void expectBurst(std::size_t count) override { port_.expectBurst(count); }
  bool readByte(char& c) override {
    const bool ok = port_.readByte(c);
    if (ok) {
      lastRead_ = WallSeconds();
      ++readsSinceWrite_;
    }
    return ok;
  }
  void reset() { betweenPoints = withinCommands = lastRead_ = 0; }
  double betweenPoints = 0;   // after a reply, before the next command (s)
  double withinCommands = 0;  // after an echo, before the next character (s)

 private:
  kx::SerialPort& port_;
  double lastRead_ = 0;
  int readsSinceWrite_ = 0;
};

// The commands the simulator received since `from` (its --log, one a line).
std::vector<std::string> LoggedCommands(const QString& logFile, std::size_t& from) {
  QFile f(logFile);
  std::vector<std::string> all;
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray prefix = "kathrix-sim: ";
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith(prefix)) all.push_back(line.mid(prefix.size()).toStdString());
  }
  std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                 all.end());
  from = all.size();
  return fresh;
}

// The fastest host: blocking reads on the raw terminal, no time-outs, no
// display. Returns its wall time, or a negative value when the line failed.
double FastestHost(const std::string& device, const std::vector<std::string>& commands) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  const auto readOne = [fd](char& c) {
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  };
  bool ok = !commands.empty();
  const double t0 = WallSeconds();
  for (const std::string& cmd : commands) {
    if (cmd.size() != static_cast<std::size_t>(kCommandLength)) ok = false;
    for (int k = 0; ok && k < kCommandLength; ++k) {
      const char c = cmd[static_cast<std::size_t>(k)];
      char echo = 0;
      ok = ::write(fd, &c, 1) == 1 && readOne(echo) && echo == c;
    }
    if (ok && (cmd.rfind("10", 0) == 0 || cmd.rfind("50", 0) == 0)) {
      char r = 0;
      for (int k = 0; ok && k < kReplyLength; ++k) ok = readOne(r);
    }
    if (!ok) break;
  }
  const double t = WallSeconds() - t0;
  ::close(fd);
  return ok ? t : -1;
}

// One curve of 101 points: the default measurement type with 100 intervals
// and one stepping value, as typed into the set-up panel.
bool PrepareRun(kx::App& app) {
  kx::AppState& s = app.s;
  s.txtMeasNintv = std::to_string(kPoints - 1);
  kx::ProcessFields(app);
  if (!s.strVar2Parts.empty()) s.txtVar2 = s.strVar2Parts.front();
  kx::ProcessVar2String(app);
  kx::ComposeMatrix(app);
  int rows = 0;
  while (rows < 1000 && kx::CurveNumberAt(s.dblMeasMX, rows) != 0) ++rows;
  return rows == kPoints;
}

// Heater on without the ten-second ramp: the state the start button leaves.
bool HeaterOn(kx::App& app) {
  bool fault = false;
  kx::SetFilament(app, app.s.dblMeasMX(0, kx::kColVf), fault);
  app.s.intMeasStat = kx::MeasStat::Ready;
  kx::CommandUpdate(app);
  return !fault;
}

struct Figures {
  std::vector<double> runs, hosts, cpu, hostCpu;
  double betweenPoints = 0, withinCommands = 0;
  void report(benchmark::State& state) const {
    if (runs.empty() || hosts.empty()) return;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double best = *std::min_element(hosts.begin(), hosts.end());
    double wall = 0, cpuSum = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) wall += runs[k], cpuSum += cpu[k];
    state.counters["ratio"] = median / best;
    state.counters["ratio_best"] = sorted.front() / best;
    state.counters["point_ms"] = median / kPoints * 1e3;
    state.counters["host_point_ms"] = best / kPoints * 1e3;
    state.counters["cpu_pct"] = cpuSum / wall * 100.0;
    state.counters["cpu_point_ms"] = cpuSum / static_cast<double>(runs.size()) / kPoints * 1e3;
    // What the line costs the fastest host itself (the terminal's reads and
    // writes in the kernel): the floor under cpu_pct on this machine.
    double hostWall = 0, hostCpuSum = 0;
    for (std::size_t k = 0; k < hosts.size(); ++k) hostWall += hosts[k], hostCpuSum += hostCpu[k];
    state.counters["host_cpu_pct"] = hostCpuSum / hostWall * 100.0;
    // Where the program keeps the line idle, per point: between a reply and
    // the next command, and between an echo and the next character.
    const double points = static_cast<double>(runs.size()) * kPoints;
    state.counters["gap_points_ms"] = betweenPoints / points * 1e3;
    state.counters["gap_chars_ms"] = withinCommands / points * 1e3;
  }
};

// A simulator paced at 9600 baud that logs every command it receives.
struct Line {
  QTemporaryDir dir;
  QString log = dir.path() + "/sim.log";
  kx::test::SimProcess sim{{"--baud", QString::number(kBaud), "--log"}, log};
  std::size_t seen = 0;
};

// Runs `start` (a click of the start button in state 4) Runs() times, each
// followed by the fastest host sending the commands that run sent.
void TimeRuns(benchmark::State& state, Line& line, kx::App& app, TimingPort& timing,
              const std::function<void()>& start, const std::function<void()>& settle) {
  Figures f;
  for (auto _ : state) {
    for (int k = 0; k < Runs(); ++k) {
      if (!HeaterOn(app)) return state.SkipWithError("the heater command failed");
      settle();
      LoggedCommands(line.log, line.seen);
      timing.reset();
      const double w0 = WallSeconds(), c0 = ProcessCpuSeconds();
      start();
      const double w = WallSeconds() - w0, c = ProcessCpuSeconds() - c0;
      f.betweenPoints += timing.betweenPoints;
      f.withinCommands += timing.withinCommands;
      if (app.s.intMeasStat != kx::MeasStat::Ready)
        return state.SkipWithError("the run did not end ready for the next one");
      // The program lets go of the line while the host uses it.
      kx::CloseComPort(app);
      // The simulator logs each command as it completes; the last one is in
      // once its last echo has come back.
      const std::vector<std::string> sent = LoggedCommands(line.log, line.seen);
      if (sent.size() != static_cast<std::size_t>(kPoints + 2))
        return state.SkipWithError("the run did not send settings, 101 points and the end of run");
      const double hc0 = ProcessCpuSeconds();
      const double host = FastestHost(line.sim.device(), sent);
      f.hostCpu.push_back(ProcessCpuSeconds() - hc0);
      if (host <= 0) return state.SkipWithError("the fastest host could not talk to the simulator");
      f.runs.push_back(w);
      f.cpu.push_back(c);
      f.hosts.push_back(host);
    }
  }
  f.report(state);
}

// The program's windows (offscreen) talking through `port`, ready for a run
// of 101 points; `body` gets the App and a click of the start button.
void InWindows(
    benchmark::State& state, kx::SerialPort& port, bool comShown,
    const std::function<void(kx::App&, const std::function<void()>&, const std::function<void()>&)>& body) {
  QTemporaryDir dir;  // the calibration file lands here
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  kx::test::ScriptedDialogs hook;  // messages are recorded, not shown
  {
    kx::ui::Options o;
    o.port = &port;
    o.dialogs = &hook;
    kx::ui::UiHub hub(o);
    kx::ui::MainWindow window(hub);
    kx::ui::CreateSmallWindows(hub);
    hub.call(kx::Form1_Load);
    kx::App& app = hub.app();
    app.s.intCOMport = 1;
    if (comShown) hub.call(kx::cmdDebugCom_Click);
    window.show();
    auto* start = window.findChild<QPushButton*>("cmdMeasStart");
    if (!PrepareRun(app)) {
      state.SkipWithError("the set-up does not compose 101 points");
    } else if (!start) {
      state.SkipWithError("no start button");
    } else {
      body(
          app, [start] { start->click(); },
          [&hub] {
            hub.syncAll();
            QApplication::processEvents();
          });
    }
    // The hub owns the small windows and deletes them after the main window.
  }
  QDir::setCurrent(cwd);
  for (const auto& shown : hook.shown)
    if (shown.kind == "warning") state.SkipWithError(shown.text.c_str());
}

void RunWindows(benchmark::State& state, bool comShown) {
  Line line;
  if (!line.sim.error().empty()) return state.SkipWithError(line.sim.error().c_str());
  const auto port = kx::platform::MakeDevicePort({{1, line.sim.device()}});
  TimingPort timing(*port);
  InWindows(state, timing, comShown, [&](kx::App& app, const auto& start, const auto& settle) {
    TimeRuns(state, line, app, timing, start, settle);
  });
}

// Runs `start` 21 times against the unpaced simulated instrument and
// reports the median CPU time per point.
void TimeOwnWork(benchmark::State& state, kx::App& app, const std::function<void()>& start,
                 const std::function<void()>& settle) {
  std::vector<double> perPoint;
  for (auto _ : state) {
    for (int k = 0; k < 21; ++k) {
      if (!HeaterOn(app)) return state.SkipWithError("the heater command failed");
      settle();
      const double c0 = ProcessCpuSeconds();
      start();
      perPoint.push_back((ProcessCpuSeconds() - c0) / kPoints);
      if (app.s.intMeasStat != kx::MeasStat::Ready)
        return state.SkipWithError("the run did not end ready for the next one");
      if (kx::WalkRegion(app.s.dblMeasMX, kx::kMeasRegion).empty())
        return state.SkipWithError("the run measured nothing");
    }
  }
  std::sort(perPoint.begin(), perPoint.end());
  state.counters["own_cpu_point_ms"] = perPoint[perPoint.size() / 2] * 1e3;
}

void OwnWorkWindows(benchmark::State& state, bool comShown) {
  kx::sim::SimPort port;
  InWindows(state, port, comShown, [&](kx::App& app, const auto& start, const auto& settle) {
    TimeOwnWork(state, app, start, settle);
  });
}

void BM_RunWindowsComShown(benchmark::State& state) { RunWindows(state, true); }
void BM_RunWindowsComHidden(benchmark::State& state) { RunWindows(state, false); }

// The program without windows, as a batch run measures, talking through
// `port`, ready for a run of 101 points; `body` gets the App and the start.
void InBatch(benchmark::State& state, kx::SerialPort& port,
             const std::function<void(kx::App&, const std::function<void()>&)>& body) {
  QTemporaryDir dir;  // the calibration file lands here
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  {
    kx::batch::BatchPump pump;
    kx::batch::BatchDialogs dialogs;
    kx::platform::SteadyClock clock;
    kx::platform::QtCanvas canvas;
    kx::App app(dialogs, pump, clock, canvas, port);
    pump.app = &app;
    kx::Form1_Load(app);
    app.s.intCOMport = 1;
    if (!PrepareRun(app)) {
      state.SkipWithError("the set-up does not compose 101 points");
    } else {
      body(app, [&app] { kx::cmdMeasStart_Click(app); });
    }
  }
  QDir::setCurrent(cwd);
}

void BM_RunBatch(benchmark::State& state) {
  Line line;
  if (!line.sim.error().empty()) return state.SkipWithError(line.sim.error().c_str());
  const auto port = kx::platform::MakeDevicePort({{1, line.sim.device()}});
  TimingPort timing(*port);
  InBatch(state, timing,
          [&](kx::App& app, const auto& start) { TimeRuns(state, line, app, timing, start, [] {}); });
}

void BM_OwnWorkWindowsComShown(benchmark::State& state) { OwnWorkWindows(state, true); }
void BM_OwnWorkWindowsComHidden(benchmark::State& state) { OwnWorkWindows(state, false); }

void BM_OwnWorkBatch(benchmark::State& state) {
  kx::sim::SimPort port;
  InBatch(state, port, [&](kx::App& app, const auto& start) { TimeOwnWork(state, app, start, [] {}); });
}

// One iteration holds all the runs of a set-up.
BENCHMARK(BM_RunWindowsComShown)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RunWindowsComHidden)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RunBatch)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OwnWorkWindowsComShown)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnWorkWindowsComHidden)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnWorkBatch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWithWindows(argc, argv); }
