// Full redraw: 1000 measured points, their stored copy and ten fitted curves,
// on the recording canvas (the drawing logic alone) and on the real QImage
// canvas (what the window shows).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "app/MeasMatrix.h"
#include "graph/Fitting.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"
#include "platform/QtCanvas.h"
#include "support/Fakes.h"

namespace {

// The program with the test doubles, drawing on the canvas given.
struct Bench {
  explicit Bench(kx::Canvas& canvas) : app(dlg, pump, clock, canvas, port) {}
  kx::test::FakeClock clock;
  kx::test::FakeEventPump pump{clock};
  kx::test::ScriptedDialogs dlg;
  kx::test::ScriptedPort port{clock};
  kx::App app;
};

// Ten anode curves of 100 points (rows 0..999, a full measurement), stored,
// with Y1 and Y2 as given and manual axes, so that every redraw fits.
void Prepare(kx::App& app, int y1, int y2) {
  kx::AppState& s = app.s;
  s.blnDrawEnabled = true;
  s.intMeasType = 2;
  s.intXaxisCol = kx::kColVa;
  s.strXaxisName = "Anode Voltage (V)";
  s.lblNameVar2 = "Vg";
  s.cboXScale = 1;
  s.dblXaxisMin = 0;
  s.dblXaxisMax = 200;
  s.intXaxisTicks = 10;
  s.cboY1Scale = 1;
  s.dblY1axisMin = 0;
  s.dblY1axisMax = 40;
  s.intY1axisTicks = 8;
  s.cboY2Scale = 1;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 40;
  s.intY2axisTicks = 8;
  s.cboY1Var = y1;
  s.cboY2Var = y2;
  s.cboY1Marker = 1;  // open circles and solid lines
  s.cboY1Line = 1;
  s.cboY2Marker = 4;  // crosses and dotted lines
  s.cboY2Line = 2;
  s.txtDegree = "25";
  s.intVar2Count = 10;
  kx::MeasMatrix& mx = s.dblMeasMX;
  int r = 0;
  for (int c = 1; c <= 10; ++c) {
    const double vg = -0.5 * (c - 1);
    s.dblVar2[static_cast<std::size_t>(c - 1)] = vg;
    for (int p = 0; p < 100; ++p, ++r) {
      const double va = 2.0 * p;
      const double drive = va + 40.0 * vg;
      mx(r, kx::kColCurve) = c;
      mx(r, kx::kColVa) = va;
      mx(r, kx::kColVg) = vg;
      mx(r, kx::kColIa) = drive > 0 ? 0.01 * std::pow(drive, 1.5) : 0.0;
    }
  }
  kx::cmdStore_Click(app);
  kx::UpdateGraphFields(app);
}

enum class Scene { MeasuredAndFit, FitAndStored };

void Configure(kx::App& app, Scene scene) {
  if (scene == Scene::MeasuredAndFit) {
    Prepare(app, 1, 3);  // measured Ia with its fitted curves
  } else {
    Prepare(app, 3, 6);  // fitted curves against the stored copy
  }
}

void BM_RedrawRecording(benchmark::State& state) {
  kx::test::RecordingCanvas canvas;
  Bench b(canvas);
  Configure(b.app, static_cast<Scene>(state.range(0)));
  for (auto _ : state) {
    canvas.ops.clear();
    kx::DrawPicture(b.app);
    benchmark::DoNotOptimize(canvas.ops.data());
  }
  state.counters["ops"] = static_cast<double>(canvas.ops.size());
}

void BM_RedrawQImage(benchmark::State& state) {
  kx::platform::QtCanvas canvas;
  Bench b(canvas);
  Configure(b.app, static_cast<Scene>(state.range(0)));
  for (auto _ : state) {
    kx::DrawPicture(b.app);
    benchmark::DoNotOptimize(canvas.image().constBits());
  }
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgName("scene")->Arg(0)->Arg(1);  // 0: measured + fit, 1: fit + stored
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_RedrawRecording)->Apply(Args);
BENCHMARK(BM_RedrawQImage)->Apply(Args);

}  // namespace

int main(int argc, char** argv) {
  // The QImage canvas draws text, which needs a GUI application; no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
