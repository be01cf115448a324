// The tube library: listing a library of 10,000 records (an SQLite file, the
// default engine) whole, and one of 100,000 records through a filter; exact
// pairs among 1,000 and 2,000 tubes of one type and quads among 200, by their
// quick tests and by their curves.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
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
  auto opened =
      kx::library::Library::open(dir.filePath("bench.sqlite").toStdString(), kx::library::Access::Keep);
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  auto& lib = *opened;
  std::vector<TubeRecord> records;
  std::mt19937 rng(1);
  for (int i = 0; i < 10000; ++i)
    records.push_back(QuickTestRecord(i, std::uniform_real_distribution<>(0.5, 1.1)(rng)));
  if (const kx::Status kept = lib->keepAll(records); !kept) {
    state.SkipWithError(kept.error().c_str());
    return;
  }
  std::vector<kx::library::RecordSummary> list;
  for (auto _ : state) {
    if (auto listed = lib->list({})) list = std::move(*listed);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["records"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ListTenThousandRecords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Iterations(5);

// A library of 100,000 quick-test records of ten types, made once for every
// run of the benchmark that lists it.
kx::library::Library* HundredThousand(std::string& error) {
  static QTemporaryDir dir;
  static std::unique_ptr<kx::library::Library> lib;
  static std::string why;
  if (lib || !why.empty()) {
    error = why;
    return lib.get();
  }
  auto opened =
      kx::library::Library::open(dir.filePath("bench.sqlite").toStdString(), kx::library::Access::Keep);
  if (!opened) {
    error = why = opened.error();
    return nullptr;
  }
  lib = std::move(*opened);
  static const char* const kTypes[] = {"12AX7", "12AU7", "12AT7", "EL34", "6L6",
                                       "EL84",  "6V6",   "KT88",  "6SN7", "ECC88"};
  std::mt19937 rng(3);
  for (int chunk = 0; chunk < 10; ++chunk) {
    std::vector<TubeRecord> records;
    for (int i = 0; i < 10000; ++i) {
      TubeRecord r = QuickTestRecord(chunk * 10000 + i, std::uniform_real_distribution<>(0.5, 1.1)(rng));
      r.tube = kTypes[i % 10];
      r.notes = i % 100 == 0 ? "bought at the fair" : "bench";
      r.setup = std::string(4600, '0');  // as large as a real set-up file
      records.push_back(std::move(r));
    }
    if (const kx::Status kept = lib->keepAll(records); !kept) {
      lib.reset();
      error = why = kept.error();
      return nullptr;
    }
  }
  return lib.get();
}

// A filtered listing of the 100,000 records: by type (10,000 of them), or by
// a piece of text in the notes (1,000).
void BM_ListHundredThousandFiltered(benchmark::State& state) {
  std::string error;
  kx::library::Library* lib = HundredThousand(error);
  if (!lib) {
    state.SkipWithError(error.c_str());
    return;
  }
  kx::library::Filter filter;
  if (state.range(0) == 0) {
    filter.tube = "el34";
  } else {
    filter.text = "FAIR";
  }
  std::vector<kx::library::RecordSummary> list;
  for (auto _ : state) {
    if (auto listed = lib->list(filter)) list = std::move(*listed);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["records"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ListHundredThousandFiltered)
    ->ArgName("text")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(3);

// A seller's stock of one type: the tubes' figures spread over ±25 % and
// more, each tube's Ia and gm close to what its emission makes them.
std::vector<TubeRecord> Stock(int n, bool byCurves, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<> wander(0, 0.02);
  std::vector<TubeRecord> tubes;
  for (int i = 0; i < n; ++i) {
    const double emission = std::uniform_real_distribution<>(0.6, 1.1)(rng);
    TubeRecord r = QuickTestRecord(i, emission);
    r.key.iaOp = 1.2 * emission * (1 + wander(rng));
    r.key.gm = 1.6 * emission * (1 + wander(rng));
    if (byCurves) {
      r.kind = kx::library::RecordKind::Curves;
      r.points.clear();
      const double slope = 1 + wander(rng);
      for (int c = 1; c <= 5; ++c)
        for (int p = 0; p <= 20; ++p) {
          const double va = 15.0 * p, drive = va - 60.0 * c;
          r.points.push_back({double(c), drive > 0 ? emission * 0.002 * std::pow(drive, 1.5 * slope) : 0, 0,
                              6.3, -1.0 * c, 0, va});
        }
    }
    tubes.push_back(r);
  }
  return tubes;
}

// Exact pairs (the most pairs within 5 %, and of those the smallest sum of
// spreads) among n tubes, the table of their differences included.
void BM_ExactPairs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool byCurves = state.range(1) == 1;
  const auto tubes = Stock(n, byCurves, 11);
  const auto by = byCurves ? kx::library::MatchBy::Curves : kx::library::MatchBy::QuickTest;
  std::size_t pairs = 0;
  double tableSeconds = 0, allSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto table = kx::library::Differences(tubes, by);
    const auto tabled = std::chrono::steady_clock::now();
    const auto sets = kx::library::MatchSets(table, 2, 5);
    const auto done = std::chrono::steady_clock::now();
    tableSeconds += std::chrono::duration<double>(tabled - start).count();
    allSeconds += std::chrono::duration<double>(done - start).count();
    pairs = sets.size();
    benchmark::DoNotOptimize(sets.data());
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  // Against the least any exact matching must do: compare every two tubes.
  state.counters["table_ms"] = 1000 * tableSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = tableSeconds > 0 ? allSeconds / tableSeconds : 0;
}
BENCHMARK(BM_ExactPairs)
    ->ArgNames({"tubes", "curves"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);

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

// Quads among 200 tubes of a seller's stock (no clusters: one wide spread).
void BM_QuadsAmongTwoHundredSpread(benchmark::State& state) {
  const auto tubes = Stock(200, false, 5);
  std::size_t quads = 0;
  for (auto _ : state) {
    const auto sets =
        kx::library::MatchSets(kx::library::Differences(tubes, kx::library::MatchBy::QuickTest), 4, 5);
    quads = sets.size();
    benchmark::DoNotOptimize(sets.data());
  }
  state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_QuadsAmongTwoHundredSpread)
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
