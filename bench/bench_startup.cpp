// Start-up to the first drawn picture, and the program's peak memory.
//
// Each iteration starts a fresh process (this program again, with
// --first-picture) that does what kathrix's main() does - the Qt application,
// the hub, the main window and every other window, Form1_Load with its
// calibration file, show - and stops once the graph has been painted on the
// screen for the first time (offscreen). Reported per start:
//   real time  from the fork to the first picture: loading the libraries,
//              Qt's start, building the windows, start-up and the first paint
//              (target < 0.5 s)
//   peak_mb    the child's peak resident memory (getrusage of the child), in
//              MB of 10^6 bytes (target < 120); the largest start is reported as "max"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/QtDialogs.h"
#include "program/Startup.h"
#include "setup/Calibration.h"
#include "support/Fakes.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace {

namespace fs = std::filesystem;

const char* const kChildFlag = "--first-picture";

// Quits the application right after the graph's first paint has finished.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Queued: runs once this paint event (and its flush) is done.
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool seen_ = false;
};

// The child: kathrix's main() up to its first picture. Writes one byte to
// `fd` when the picture is there.
int FirstPictureChild(int argc, char** argv, int fd) {
  QApplication qapp(argc, argv);
  // A message box would wait for a click nobody gives: record any instead.
  kx::test::ScriptedDialogs dialogs;
  kx::ui::Options options;
  options.dialogs = &dialogs;
  kx::ui::UiHub hub(options);
  kx::ui::MainWindow window(hub);
  kx::ui::CreateSmallWindows(hub);
  auto* plot = window.findChild<QWidget*>("picScreen");
  if (!plot) return 3;
  FirstPaint first;
  plot->installEventFilter(&first);
  hub.call(kx::Form1_Load);
  window.show();
  const int status = qapp.exec();
  const char done = 'p';
  if (status != 0 || ::write(fd, &done, 1) != 1) return 4;
  // Leaves without tearing the windows down: the start is what is measured.
  std::fflush(nullptr);
  ::_exit(0);
}

void BM_StartupToFirstPicture(benchmark::State& state) {
  // A working folder with the calibration file, as on every start after the
  // first one.
  const fs::path dir = fs::temp_directory_path() / ("kathrix-bench-startup-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    kx::test::TestApp t;
    t.app.s.strCalFile = (dir / "Kathrix_3d10.cal").string();
    for (int n = 1; n <= 10; ++n) t.app.s.dblCalVar[n] = 1.0;
    t.app.s.intCOMport = 1;
    if (!kx::SaveCalFile(t.app)) {
      state.SkipWithError("cannot write the calibration file");
      return;
    }
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  double peakMb = 0;
  for (auto _ : state) {
    int ready[2];
    if (::pipe(ready) != 0) {
      state.SkipWithError("pipe");
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      if (::chdir(dir.c_str()) != 0) ::_exit(5);
      const std::string fd = std::to_string(ready[1]);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::execl(self.c_str(), self.c_str(), kChildFlag, fd.c_str(), static_cast<char*>(nullptr));
      ::_exit(6);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    const bool painted = ::poll(&p, 1, 30000) == 1 && ::read(ready[0], &c, 1) == 1;
    const auto t1 = std::chrono::steady_clock::now();
    ::close(ready[0]);
    int status = 0;
    rusage usage{};
    if (!painted) ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(
          ("the program did not reach its first picture, status " + std::to_string(status)).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    peakMb = std::max(peakMb, static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6);  // KiB on Linux
  }
  state.counters["peak_mb"] = peakMb;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_StartupToFirstPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) {
    int qargc = 1;
    return FirstPictureChild(qargc, argv, std::atoi(argv[2]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
