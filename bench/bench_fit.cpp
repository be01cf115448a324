// Fitting speed: ten measured curves of 101 points at the highest degree,
// as one redraw with a fitted quantity on an axis does it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/MeasMatrix.h"
#include "graph/Fitting.h"
#include "graph/Regression.h"
#include "support/Fakes.h"

namespace {

// A triode family: Ia = k (Va + mu Vg)^1.5 above cut-off, ten grid steps.
void MakeFamily(kx::AppState& s, int curves, int points) {
  s.intXaxisCol = kx::kColVa;
  kx::MeasMatrix& mx = s.dblMeasMX;
  int r = 0;
  for (int c = 1; c <= curves; ++c) {
    const double vg = -0.5 * (c - 1);
    for (int p = 0; p < points; ++p, ++r) {
      const double va = 200.0 * p / (points - 1);
      const double drive = va + 100.0 * vg;
      mx(r, kx::kColCurve) = c;
      mx(r, kx::kColVa) = va;
      mx(r, kx::kColVg) = vg;
      mx(r, kx::kColIa) = drive > 0 ? 0.002 * std::pow(drive, 1.5) : 0.0;
    }
  }
  mx(r, kx::kColCurve) = 0;
}

void BM_FitTenCurvesDegree25(benchmark::State& state) {
  kx::test::TestApp t;
  MakeFamily(t.app.s, 10, 101);
  for (auto _ : state) {
    kx::FitCurves(t.app.s, 0, 25, 0.0, 200.0);
    benchmark::DoNotOptimize(t.app.s.dblMeasMX(2999, kx::kColIa));
  }
}
BENCHMARK(BM_FitTenCurvesDegree25)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_FitTenCurvesDegree3(benchmark::State& state) {
  kx::test::TestApp t;
  MakeFamily(t.app.s, 10, 101);
  for (auto _ : state) {
    kx::FitCurves(t.app.s, 0, 3, 0.0, 200.0);
    benchmark::DoNotOptimize(t.app.s.dblMeasMX(2999, kx::kColIa));
  }
}
BENCHMARK(BM_FitTenCurvesDegree3)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

// One solve at the highest degree, the core of every curve's fit.
void BM_RegressionSolveDegree25(benchmark::State& state) {
  kx::RegressionObject reg;
  reg.Degree(25);
  for (auto _ : state) {
    reg.Init();
    for (int p = 0; p <= 100; ++p) reg.XYAdd(2.0 * p, 0.002 * std::pow(2.0 * p, 1.5));
    benchmark::DoNotOptimize(reg.Coeff(0));
  }
}
BENCHMARK(BM_RegressionSolveDegree25)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
