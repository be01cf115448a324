// The reports: a one-tube data sheet (a family of three curves of 31 points
// measured on the simulated instrument, with its fitted model) and the
// certificates of a 50-set match (quads of curve records, one page and one
// overlaid plot of four tubes each), made whole in memory as the command
// line and the windows make them; and `kathrix report ID` as a fresh process
// (start-up, library, fonts, the sheet, the file). Targets: 300 ms and 3 s;
// the sheet's size (under 200 kB) is shown beside its time.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/Measurement.h"
#include "library/Capture.h"
#include "library/Library.h"
#include "model/ModelFiles.h"
#include "model/ModelFit.h"
#include "program/Startup.h"
#include "report/Report.h"
#include "setup/MeasTypes.h"
#include "support/SimApp.h"

namespace {

using kx::library::TubeRecord;

// Anode curves of a 12AX7 at three grid voltages, with the model fitted.
TubeRecord MeasuredTube() {
  kx::test::SimTestApp t("12AX7");
  kx::Form1_Load(t.app);
  kx::cmdMeasStart_Click(t.app);  // heater on
  kx::AppState& s = t.app.s;
  s.intMeasType = 2;
  kx::SelectMeas(t.app);
  s.dblVar1Start = 2;
  s.dblVar1Stop = 300;
  s.intVar1Nintv = 30;
  s.dblVar2[0] = -1;
  s.dblVar2[1] = -2;
  s.dblVar2[2] = -3;
  s.intVar2Count = 3;
  s.dblConst1 = 0;
  s.dblConst2 = 12.6;
  kx::cmdMeasStart_Click(t.app);  // the run
  std::optional<kx::library::FittedModel> model;
  if (const auto family = kx::model::FamilyFromMeasurement(s)) {
    const auto f = kx::model::FitModel(kx::model::ModelKind::Triode, *family);
    model = kx::library::FittedModel{"ECC83", kx::model::ParameterLines(f), f.rmsPercent};
  }
  auto r = kx::library::CaptureCurves(t.app, kx::library::KeepDetails{"12AX7", "T01", "bench", 1, model});
  if (!r) return {};
  r->id = 1;
  r->source = "/dev/ttyUSB0";
  return *r;
}

void BM_OneTubeReport(benchmark::State& state) {
  const TubeRecord tube = MeasuredTube();
  if (tube.points.empty()) {
    state.SkipWithError("no measured tube");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pdf = kx::report::TubeReportPdf({{tube, {}, {}, {}}}, {});
    if (!pdf) {
      state.SkipWithError(pdf.error().c_str());
      return;
    }
    bytes = pdf->size();
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["kB"] = static_cast<double>(bytes) / 1000.0;
}
BENCHMARK(BM_OneTubeReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// The whole command, cold: a new process each time.
void BM_OneTubeReportCommand(benchmark::State& state) {
  const char* bin = std::getenv("KATHRIX_BIN_DIR");
  const QString program = QString::fromUtf8(bin && *bin ? bin : ".") + "/kathrix";
  QTemporaryDir dir;
  TubeRecord tube = MeasuredTube();
  auto lib =
      kx::library::Library::open(dir.filePath("tubes.sqlite").toStdString(), kx::library::Access::Keep);
  std::string error = lib.error();
  if (lib && !tube.points.empty())
    if (const kx::Status kept = (*lib)->keep(tube); !kept) error = kept.error();
  if (tube.points.empty() || !lib || !error.empty() || !QFileInfo(program).isExecutable()) {
    state.SkipWithError(("no library or no program " + program.toStdString() + ": " + error).c_str());
    return;
  }
  lib.value().reset();
  const QStringList args{"report", QString::number(tube.id), "--library", dir.filePath("tubes.sqlite"),
                         "--pdf",  dir.filePath("sheet.pdf")};
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      state.SkipWithError("kathrix report failed");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) * 1e-9);
  }
  state.counters["kB"] = static_cast<double>(QFileInfo(dir.filePath("sheet.pdf")).size()) / 1000.0;
}
BENCHMARK(BM_OneTubeReportCommand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_FiftySetMatchReport(benchmark::State& state) {
  const TubeRecord tube = MeasuredTube();
  if (tube.points.empty()) {
    state.SkipWithError("no measured tube");
    return;
  }
  kx::report::MatchSheet match;
  match.tube = "12AX7";
  match.by = kx::library::MatchBy::Curves;
  match.setSize = 4;
  // 200 tubes, each its currents a little apart from the others'.
  for (int i = 0; i < 200; ++i) {
    TubeRecord t = tube;
    t.id = i + 1;
    t.label = "T" + std::to_string(i + 1);
    t.model.reset();
    for (auto& p : t.points) p.ia *= 1.0 - 0.001 * i;
    match.tubes.push_back(std::move(t));
  }
  for (std::size_t s = 0; s < 50; ++s) match.sets.push_back({{4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3}, 0.3});
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pdf = kx::report::MatchReportPdf(match, {});
    if (!pdf) {
      state.SkipWithError(pdf.error().c_str());
      return;
    }
    bytes = pdf->size();
    benchmark::DoNotOptimize(pdf->data());
  }
  state.counters["kB"] = static_cast<double>(bytes) / 1000.0;
}
BENCHMARK(BM_FiftySetMatchReport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) {
  // The reports' fonts need a GUI application, never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
