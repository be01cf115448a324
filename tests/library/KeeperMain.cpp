// library_keeper WHERE LABEL COUNT POINTS [--pause-in-keep]
// Keeps COUNT records labelled LABEL-0, LABEL-1, ... of POINTS points each,
// printing "kept ID" after each. Point k of record i holds the values
// PointValue(i, k, column) so that a reader can tell a whole record from a
// torn or mixed one. With --pause-in-keep it prints "paused" in the middle of
// its first keep (every row written, nothing committed) and waits there to
// be killed.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "library/KeeperValues.h"
#include "library/Library.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: library_keeper WHERE LABEL COUNT POINTS [--pause-in-keep]\n");
    return 2;
  }
  const std::string where = argv[1], label = argv[2];
  const int count = std::atoi(argv[3]), points = std::atoi(argv[4]);
  if (argc > 5 && std::string(argv[5]) == "--pause-in-keep") {
    kx::library::Library::setPauseInKeepForTest([] {
      std::printf("paused\n");
      std::fflush(stdout);
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
  }
  std::string error;
  auto lib = kx::library::Library::open(where, error);
  if (!lib) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    kx::library::TubeRecord r = kx::test::KeeperRecord(label, i, points);
    if (!lib->keep(r, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("kept %lld\n", static_cast<long long>(r.id));
    std::fflush(stdout);
  }
  return 0;
}
