#pragma once
// kathrix match pairs|quads --tube TYPE [--by quicktest|curves]
// [--tolerance PCT] [--pdf FILE [--paper a4|letter]]: matched sets of the
// kept tubes of one type.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "batch/CommandLineOptions.h"
#include "library/Matching.h"
#include "report/Report.h"

namespace kx::batch {

enum class MatchedSets { pairs, quads };

struct MatchArgs : LibraryOption {
  MatchedSets sets = MatchedSets::pairs;
  std::string tube;
  library::MatchBy by = library::MatchBy::QuickTest;
  double tolerance = 10;  // %
  std::string pdf;        // the sets' certificates; empty: none
  report::Paper paper = report::Paper::A4;
};

// Two tubes a pair, four a quad.
int SetSize(MatchedSets sets);

// `args` are the arguments after the program's name, "match" first.
Result<MatchArgs> ParseMatch(const std::vector<std::string>& args);

void PrintMatchUsage(std::FILE* out);

}  // namespace kx::batch
