#pragma once
// kathrix model LAW DATA... [--weight W] [--compare] [--spice FILE]
// [--json FILE] [--name NAME]: a tube law fitted to measured families of one
// tube. What a fit is asked for is also what measure --model asks.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "model/ModelFit.h"
#include "tubelaw/Laws.h"

namespace kx::batch {

// The fit asked for and the files its model is saved to.
struct ModelFitArgs {
  tubelaw::Law law = tubelaw::Law::Triode;
  model::Weighting weighting = model::Weighting::Relative;  // --weight
  bool compare = false;  // --compare: every law fitted and listed side by side
  std::string spice, json;
  std::string name;  // the model's name; empty: the first data file's name
};

struct ModelArgs {
  ModelFitArgs fit;
  std::vector<std::string> dataFiles;  // families of the same tube, the first names the model
};

// The command line's names of the laws: "triode, pentode, triode-grid or dempwolf".
extern const char* const kLawNames;

// `args` are the arguments after the program's name, "model" first.
Result<ModelArgs> ParseModel(const std::vector<std::string>& args);

void PrintModelUsage(std::FILE* out);

}  // namespace kx::batch
