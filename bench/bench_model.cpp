// Tube-model fitting speed: Koren's model fitted to ten curves of 31 points,
// as the Model window's "Fit" and `kathrix model` do it; every law fitted to
// ten anode curves and a "+Vg mode" family of a Dempwolf-Zoelzer tube, one
// law at a time and all of them side by side. The families follow their law
// with a reading error of about 0.5 % (fixed, so that every run fits the same
// numbers), so the solver has real work to do.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/ModelFit.h"
#include "tubelaw/Laws.h"

namespace {

using kx::model::Family;
using kx::model::ModelKind;
namespace tubelaw = kx::tubelaw;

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

// Ten anode curves (Va 0..300 V, Vg 0..-3.6 V) and, for the triodes, five
// "+Vg mode" curves (+Vg -0.5..2.5 V at Va 60..300 V) of the published
// Dempwolf-Zoelzer 12AX7; a pentode family for the pentode.
Family LawFamily(ModelKind kind) {
  if (kind == ModelKind::Pentode) return MakeFamily(ModelKind::Pentode);
  const tubelaw::DempwolfParams k = tubelaw::kDempwolf12AX7;
  const tubelaw::GridParams g = tubelaw::kDempwolf12AX7Grid;
  const std::vector<double> law = {k.G, k.C, k.mu, k.gamma, g.Gg, g.Cg, g.xi, g.Ig0};
  Family f;
  int i = 0;
  for (int c = 1; c <= 15; ++c)
    for (int p = 0; p <= 30; ++p, ++i) {
      const bool positive = c > 10;
      kx::model::FamilyPoint pt{
          c, positive ? 60.0 * (c - 10) : 10.0 * p, 0, positive ? -0.5 + 0.1 * p : -0.4 * (c - 1), 0, 0};
      pt.positiveGrid = positive;
      const auto cur = tubelaw::Evaluate(tubelaw::Law::Dempwolf, law, {pt.va, 0, pt.vg});
      pt.ia = std::max(0.0, cur.anode) * (1 + ReadingError(i));
      pt.is = positive ? cur.grid * (1 + ReadingError(i + 1000)) : 0.0;
      f.points.push_back(pt);
    }
  return f;
}

void BM_LawFit(benchmark::State& state) {
  const ModelKind kind = tubelaw::kLaws[static_cast<std::size_t>(state.range(0))];
  const Family family = LawFamily(kind);
  int evaluations = 0;
  for (auto _ : state) {
    const auto fit = kx::model::FitModel(kind, family);
    if (!fit.fitted) state.SkipWithError("no fit");
    evaluations = fit.evaluations;
    benchmark::DoNotOptimize(fit.values.data());
  }
  state.counters["evaluations"] = evaluations;
  state.SetLabel(std::string(tubelaw::LawName(kind)));
}
BENCHMARK(BM_LawFit)
    ->ArgName("law")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// The side-by-side comparison: every law on the family with both modes.
void BM_AllLaws(benchmark::State& state) {
  const Family family = LawFamily(ModelKind::Dempwolf);
  for (auto _ : state) {
    const auto fits = kx::model::FitAllLaws(family);
    benchmark::DoNotOptimize(fits.data());
  }
}
BENCHMARK(BM_AllLaws)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
