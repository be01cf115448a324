#pragma once
// Reports from the command line: `kathrix report ID... --library DB --pdf
// FILE` (a data sheet of each record) and the certificate of every set that
// `kathrix match ... --pdf FILE` found. The PDF is made behind report/'s
// plain C++ header; what it needs of the platform is the GUI application the
// host starts for the fonts.

#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "library/Matching.h"
#include "library/Record.h"

namespace kx::batch {

// Whether --pdf FILE can be written: a file of its own (not the library's
// file), in a folder where one can be made. False after the reason on
// standard error.
bool CheckPdfOutput(const std::string& pdf, const std::string& library);

// kathrix report ...; the process's exit status.
int RunReportMode(const ReportArgs& args, Host& host);

// The certificates of the sets of a match, written to --pdf; false after the
// reason on standard error (no file is then left).
bool WriteMatchReport(const MatchArgs& args, const std::vector<library::TubeRecord>& tubes,
                      const std::vector<library::MatchedSet>& sets);

}  // namespace kx::batch
