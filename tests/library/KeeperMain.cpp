// library_keeper WHERE LABEL COUNT POINTS [--pause-in-keep]
// Keeps COUNT records labelled LABEL-0, LABEL-1, ... of POINTS points each,
// printing "kept ID" after each. Point k of record i holds the values
// PointValue(i, k, column) so that a reader can tell a whole record from a
// torn or mixed one. With --pause-in-keep it prints "paused" in the middle of
// its first keep (every row written, nothing committed) and waits there to
// be killed.
//
// library_keeper --read WHERE TUBE opens the library for reading and prints
// "listed N", "loaded ID: P points" for its first record and "matched M"
// (the pairs of TUBE); library_keeper --keep WHERE opens it for keeping and
// prints "keeping" or the reason. The tests run these as another user, for
// whom the library's file is read-only.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "library/KeeperValues.h"
#include "library/Library.h"
#include "library/Matching.h"

namespace {

// Stops the keep with every row written and nothing committed, for ever: the
// test kills the process there.
class PauseForEver final : public kx::library::KeepPause {
 public:
  void atPause() override {
    std::printf("paused\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
};

int Read(const std::string& where, const std::string& tube) {
  auto lib = kx::library::Library::open(where, kx::library::Access::Read);
  if (!lib) {
    std::printf("%s\n", lib.error().c_str());
    return 1;
  }
  const auto list = (*lib)->list({});
  if (!list) {
    std::printf("%s\n", list.error().c_str());
    return 1;
  }
  std::printf("listed %zu\n", list->size());
  if (!list->empty()) {
    const auto r = (*lib)->load(list->front().id);
    if (!r) {
      std::printf("%s\n", r.error().c_str());
      return 1;
    }
    std::printf("loaded %lld: %zu points\n", static_cast<long long>(r->id), r->points.size());
  }
  const auto records = (*lib)->loadType(tube);
  if (!records) {
    std::printf("%s\n", records.error().c_str());
    return 1;
  }
  const auto by = kx::library::MatchBy::QuickTest;
  const auto tubes = kx::library::MatchCandidates(*records, by);
  std::printf("matched %zu\n", kx::library::MatchSets(kx::library::Differences(tubes, by), 2, 10).size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--read") return Read(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--keep") {
    auto lib = kx::library::Library::open(argv[2], kx::library::Access::Keep);
    std::printf("%s\n", lib ? "keeping" : lib.error().c_str());
    return lib ? 0 : 1;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: library_keeper WHERE LABEL COUNT POINTS [--pause-in-keep]\n");
    return 2;
  }
  const std::string where = argv[1], label = argv[2];
  const int count = std::atoi(argv[3]), points = std::atoi(argv[4]);
  PauseForEver pause;
  std::optional<kx::library::ScopedKeepPause> paused;
  if (argc > 5 && std::string(argv[5]) == "--pause-in-keep") paused.emplace(pause);
  auto lib = kx::library::Library::open(where, kx::library::Access::Keep);
  if (!lib) {
    std::fprintf(stderr, "%s\n", lib.error().c_str());
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    kx::library::TubeRecord r = kx::test::KeeperRecord(label, i, points);
    if (const kx::Status kept = (*lib)->keep(r); !kept) {
      std::fprintf(stderr, "%s\n", kept.error().c_str());
      return 1;
    }
    std::printf("kept %lld\n", static_cast<long long>(r.id));
    std::fflush(stdout);
  }
  return 0;
}
