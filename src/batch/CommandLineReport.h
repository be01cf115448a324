#pragma once
// kathrix report ID... [--library DB] --pdf FILE [--paper a4|letter]: a data
// sheet of each record of the tube library, as one PDF document.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Result.h"
#include "batch/CommandLineOptions.h"
#include "report/Report.h"

namespace kx::batch {

struct ReportArgs : LibraryOption {
  std::vector<long long> recordIds;
  std::string pdf;
  report::Paper paper = report::Paper::A4;
};

// `args` are the arguments after the program's name, "report" first.
Result<ReportArgs> ParseReport(const std::vector<std::string>& args);

void PrintReportUsage(std::FILE* out);

}  // namespace kx::batch
