// The tube library: listing a library of 10,000 records (an SQLite file, the
// default engine), and matching quads among 200 tubes of one type, by their
// quick tests and by their curves.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/Library.h"
#include "library/Matching.h"

namespace {

using kx::library::TubeRecord;

// A quick-test record of a 12AX7 of the given emission: five points, the
// window's texts and its key figures.
TubeRecord QuickTestRecord(int n, double emission) {
  TubeRecord r;
  r.tube = "12AX7";
  r.label = "T" + std::to_string(n);
  r.kind = kx::library::RecordKind::TriodeQuickTest;
  r.notes = "bench";
  r.setup = std::string(3000, '0');
  for (int p = 0; p < 5; ++p) r.points.push_back({1, 1.2 * emission, 1.2 * emission, 6.3, -2, 250, 250});
  for (int q = 0; q < 16; ++q) r.quickTest.push_back({"lbl" + std::to_string(q), "1.23"});
  r.key.iaOp = 1.2 * emission;
  r.key.gm = 1.6 * emission;
  r.key.mu = 100;
  r.key.emission = 100 * emission;
  return r;
}

void BM_ListTenThousandRecords(benchmark::State& state) {
  QTemporaryDir dir;
  std::string error;
  auto lib = kx::library::Library::open(dir.filePath("bench.sqlite").toStdString(), error);
  if (!lib) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<TubeRecord> records;
  std::mt19937 rng(1);
  for (int i = 0; i < 10000; ++i)
    records.push_back(QuickTestRecord(i, std::uniform_real_distribution<>(0.5, 1.1)(rng)));
  if (!lib->keepAll(records, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<kx::library::RecordSummary> list;
  for (auto _ : state) {
    lib->list({}, list, error);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["records"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ListTenThousandRecords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Iterations(5);

// 200 tubes in clusters of alike ones (a seller's stock of one type): their
// differences, then the quads.
void BM_QuadsAmongTwoHundred(benchmark::State& state) {
  const bool byCurves = state.range(0) == 1;
  std::mt19937 rng(7);
  std::vector<TubeRecord> tubes;
  for (int i = 0; i < 200; ++i) {
    const double emission = 0.6 + 0.05 * (i % 9) + std::uniform_real_distribution<>(-0.01, 0.01)(rng);
    TubeRecord r = QuickTestRecord(i, emission);
    if (byCurves) {
      r.kind = kx::library::RecordKind::Curves;
      r.points.clear();
      for (int c = 1; c <= 5; ++c)
        for (int p = 0; p <= 20; ++p) {
          const double va = 15.0 * p, drive = va - 60.0 * c;
          r.points.push_back(
              {double(c), drive > 0 ? emission * 0.002 * std::pow(drive, 1.5) : 0, 0, 6.3, -1.0 * c, 0, va});
        }
    }
    tubes.push_back(r);
  }
  const auto by = byCurves ? kx::library::MatchBy::Curves : kx::library::MatchBy::QuickTest;
  std::size_t quads = 0;
  for (auto _ : state) {
    const auto sets = kx::library::MatchSets(kx::library::Differences(tubes, by), 4, 5);
    quads = sets.size();
    benchmark::DoNotOptimize(sets.data());
  }
  state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_QuadsAmongTwoHundred)
    ->ArgName("curves")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the library's drivers need it
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
