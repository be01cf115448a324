// Tube-model fitting speed: Koren's model fitted to ten curves of 31 points,
// as the Model window's "Fit" and `kathrix model` do it. The families follow
// the model with a reading error of about 0.5 % (fixed, so that every run
// fits the same numbers), so the solver has real work to do.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/ModelFit.h"

namespace {

using kx::model::Family;
using kx::model::ModelKind;

// A reading error from -0.5 % to +0.5 % that is the same on every run.
double ReadingError(int i) { return 0.005 * std::sin(12.9898 * i + 78.233); }

Family MakeFamily(ModelKind kind) {
  Family f;
  const kx::model::KorenParams triode{100, 1.4, 1060, 0, 600, 300};
  const kx::model::KorenParams pentode{11, 1.35, 650, 4200, 60, 24};
  int i = 0;
  for (int c = 1; c <= 10; ++c) {
    const double vg = kind == ModelKind::Triode ? -0.4 * (c - 1) : -6.0 - 2.0 * (c - 1);
    for (int p = 0; p <= 30; ++p, ++i) {
      kx::model::FamilyPoint pt{c, 10.0 * p, 250, vg, 0, 0};
      if (kind == ModelKind::Triode) {
        pt.ia = kx::model::TriodeAnodeCurrent(triode, pt.va, vg);
      } else {
        const auto cur = kx::model::PentodeCurrent(pentode, pt.va, pt.vs, vg);
        pt.ia = cur.anode;
        pt.is = cur.screen;
      }
      pt.ia *= 1 + ReadingError(i);
      pt.is *= 1 + ReadingError(i + 1000);
      f.points.push_back(pt);
    }
  }
  return f;
}

void BM_ModelFit(benchmark::State& state) {
  const ModelKind kind = state.range(0) == 0 ? ModelKind::Triode : ModelKind::Pentode;
  const Family family = MakeFamily(kind);
  int evaluations = 0;
  for (auto _ : state) {
    const auto fit = kx::model::FitModel(kind, family);
    if (!fit.fitted) state.SkipWithError("no fit");
    evaluations = fit.evaluations;
    benchmark::DoNotOptimize(fit.value("mu"));
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_ModelFit)
    ->ArgName("pentode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
