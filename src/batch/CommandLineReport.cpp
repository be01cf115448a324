/*
 * Turns the arguments of the report mode into a ReportArgs and holds that mode's usage text.
 * ParseReport stores the options first, then converts each positional argument to a record id, and
 * last checks what must be present. It does not look the records up.
 */
#include "batch/CommandLineReport.h"

namespace kx::batch {

void PrintReportUsage(std::FILE* out) {
  std::fputs(
      "usage: kathrix report ID... [--library DB] --pdf FILE [--paper a4|letter]\n"
      "  A data sheet of each record ID of the tube library, one or two pages each, as one PDF\n"
      "  document: the tube, its label and section, when and where it was measured (SIMULATED\n"
      "  across the page for the simulator's data), the curves as a vector plot with the fitted\n"
      "  model, the quick test's figures, the model's parameters, the set-up and the notes.\n"
      "  --paper letter  Letter pages instead of A4\n"
      "Exit status: 0 written; 2 bad arguments, a library that cannot be opened, no such record, or a\n"
      "file that cannot be written (then no file is left behind).\n",
      out);
}

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

constexpr OptionSpec kReportOptions[] = {
    {"--library", Takes::value}, {"--pdf", Takes::value}, {"--paper", Takes::value}};

}  // namespace

Result<ReportArgs> ParseReport(const std::vector<std::string>& args) {
  ReportArgs a;
  // Starts at 1, as only the mode's name comes before the ids. Ids and options may be mixed in any
  // order.
  const Result<options::Split> split = options::SplitArguments(args, 1, kReportOptions);
  if (!split) return Fail(split.error());
  for (const Given& g : split->given) {
    options::ReadLibraryOption(g, a);
    if (g.name == "--pdf") a.pdf = g.value;
    if (Status paper = options::ReadPaperOption(g, a.paper); !paper) return Fail(paper.error());
  }
  if (split->positional.empty()) return Fail("report wants at least one record id");
  // The ids keep the order typed, and a repeated id is kept twice. One bad id fails the whole
  // command: "3 x 5" gives an error about "x" and no list.
  for (const std::string& p : split->positional) {
    const Result<long long> id = options::ParseRecordId(p);
    if (!id) return Fail(id.error());
    a.recordIds.push_back(*id);
  }
  if (a.library.empty()) return Fail("--library DB is required");
  if (a.pdf.empty()) return Fail("report wants --pdf FILE");
  return a;
}

}  // namespace kx::batch
