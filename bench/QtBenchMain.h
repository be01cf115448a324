#pragma once
// The main of a benchmark that drives the real windows: offscreen unless a
// platform is named, one QApplication around every benchmark.

#include <benchmark/benchmark.h>

#include <QApplication>

namespace kx::bench {

inline int RunWithWindows(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kx::bench
