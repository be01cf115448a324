#pragma once
// kathrix measure SETUP.kxs --port DEVICE [output files] [--model LAW]
// [--tube TYPE --label LABEL ...]: one family of curves measured without a
// window, written to the files asked for.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/Result.h"
#include "batch/CommandLineModel.h"
#include "batch/CommandLineOptions.h"

namespace kx::batch {

// The quantities of --param, in the order of the "Save Data" window's options.
inline constexpr const char* kParams[] = {"ia", "is", "iafit", "diadv", "dvdia", "iastored", "isstored"};
inline constexpr int kFirstStoredParam = 5;

// The picture of --plot when no --plot-size is given.
inline constexpr int kDefaultPlotWidth = 551, kDefaultPlotHeight = 361;

struct MeasureArgs : InstrumentRunArgs {
  std::string matrix, list, block, csv, csvFit, plot;
  int param = 0;  // index into kParams
  bool addText = true;
  // The size of --plot's picture in pixels (--plot-size WxH); texts and marks
  // keep their sizes, the graph's room grows.
  int plotWidth = kDefaultPlotWidth, plotHeight = kDefaultPlotHeight;
  // --model LAW [--spice FILE] [--json FILE]: the model fitted to the family
  // measured; none without --model.
  std::optional<ModelFitArgs> model;
};

// `args` are the arguments after the program's name, "measure" first.
Result<MeasureArgs> ParseMeasure(const std::vector<std::string>& args);

void PrintMeasureUsage(std::FILE* out);

}  // namespace kx::batch
