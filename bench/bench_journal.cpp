// The journal in a library of 100,000 kept records (an SQLite file): listing
// the kept records of one type (a tenth of them), those with a piece of a
// label, the 200 recent ones, and one journal
// keep with the trimming of the oldest recent record, which every run and
// quick test of the windows costs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "library/Library.h"

namespace {

using kx::library::Filter;
using kx::library::Library;
using kx::library::TubeRecord;

constexpr int kKept = 100000;
constexpr int kRecent = kx::library::kDefaultJournalLimit;
const char* const kTypes[] = {"12AX7", "12AU7", "EL34",  "6L6GC", "KT88",
                              "300B",  "2A3",   "12AT7", "6V6",   "EL84"};

TubeRecord Record(int n, bool recent) {
  TubeRecord r;
  r.tube = kTypes[n % 10];
  r.label = recent ? "" : "T" + std::to_string(n);
  r.recent = recent;
  r.source = "/dev/ttyUSB0";
  r.kind = kx::library::RecordKind::TriodeQuickTest;
  r.setup = std::string(3000, '0');
  for (int p = 0; p < 5; ++p) r.points.push_back({1, 1.2, 1.2, 6.3, -2, 250, 250});
  r.key.iaOp = 1.2;
  r.key.gm = 1.6;
  r.key.mu = 100;
  r.key.emission = 100;
  return r;
}

// One library for every benchmark of this file, made once.
Library* Shared(std::string& error) {
  static QTemporaryDir dir;
  static std::unique_ptr<Library> lib;
  static std::string made;
  if (lib || !made.empty()) {
    error = made;
    return lib.get();
  }
  auto opened = Library::open(dir.filePath("journal.sqlite").toStdString(), kx::library::Access::Keep);
  if (!opened) {
    error = made = opened.error();
    return nullptr;
  }
  lib = std::move(*opened);
  std::vector<TubeRecord> records;
  for (int i = 0; i < kKept + kRecent; ++i) records.push_back(Record(i, i >= kKept));
  if (const kx::Status kept = lib->keepAll(records); !kept) {
    error = made = kept.error();
    lib.reset();
  }
  return lib.get();
}

void List(benchmark::State& state, const Filter& filter) {
  std::string error;
  Library* lib = Shared(error);
  if (!lib) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<kx::library::RecordSummary> list;
  for (auto _ : state) {
    if (auto listed = lib->list(filter)) list = std::move(*listed);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["records"] = static_cast<double>(list.size());
}

void BM_ListKeptOfOneTypeAmongHundredThousand(benchmark::State& state) {
  Filter f;
  f.tube = "el34";
  f.recent = false;
  List(state, f);
}
BENCHMARK(BM_ListKeptOfOneTypeAmongHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(5);

// A piece of a label: the few records that have it.
void BM_ListByLabelAmongHundredThousand(benchmark::State& state) {
  Filter f;
  f.text = "t4711";
  f.recent = false;
  List(state, f);
}
BENCHMARK(BM_ListByLabelAmongHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(5);

void BM_ListTheJournalAmongHundredThousand(benchmark::State& state) {
  Filter f;
  f.recent = true;
  List(state, f);
}
BENCHMARK(BM_ListTheJournalAmongHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(20);

// A run's journal record: kept, and the oldest recent one trimmed.
void BM_JournalKeepAndTrim(benchmark::State& state) {
  std::string error;
  Library* lib = Shared(error);
  if (!lib) {
    state.SkipWithError(error.c_str());
    return;
  }
  int n = 0;
  for (auto _ : state) {
    TubeRecord r = Record(++n, true);
    const kx::Status kept = lib->keep(r);
    const auto removed = kept ? lib->trimRecent(kRecent) : kx::Result<int>(kx::Fail(kept.error()));
    if (!removed || *removed != 1) {
      state.SkipWithError(removed ? "the trimming removed no record" : removed.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_JournalKeepAndTrim)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
