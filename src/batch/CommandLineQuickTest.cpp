/*
 * Turns the arguments of the quicktest mode into a QuickTestArgs and holds that mode's usage text.
 * ParseQuickTest takes the kind of tube from the second argument, splits the rest, and leaves the
 * options shared with measure to ReadRunOption, reading only --tsv and --repeat itself. The set-up
 * file and device are resolved once the loop is done. The last checks depend on --repeat, since a
 * box of tubes needs less on the command line than a single kept test.
 */
#include "batch/CommandLineQuickTest.h"

namespace kx::batch {

// The percent sign in the text is printed as it is because fputs does no formatting. The synopsis
// has two forms because --repeat changes which of --tube and --label must be given.
void PrintQuickTestUsage(std::FILE* out) {
  std::fputs(
      "usage: kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv] [--quiet]\n"
      "                         [--tube TYPE --label LABEL [--section N] [--library DB]]\n"
      "       kathrix quicktest triode|pentode SETUP.kxs --port DEVICE --repeat --tube TYPE\n"
      "                         [--label FIRST] [--section N] [--library DB] [--tsv] [--quiet]\n"
      "  Loads the set-up file, checks the supply, ramps the heater up, runs the quick test with\n"
      "  the set-up file's quick-test set points and prints the results of the quick-test window\n"
      "  as a table; with --tsv one line per result label: its name, a tab, its text, in the\n"
      "  window's order. Then switches the heater off and closes the port.\n"
      "  DEVICE as for kathrix measure; --quiet: no progress line on a terminal.\n"
      "  --tube TYPE --label LABEL  keep the test in the library in use (--library DB, a file path\n"
      "             or a postgresql:// URL; else KATHRIX_LIBRARY, else the data folder's), as a\n"
      "             record of tube type TYPE labelled LABEL, of section\n"
      "             --section N (1, or 2 for a double triode's second section; default 1). The\n"
      "             library is opened before anything is measured; only a run that ends normally\n"
      "             is kept\n"
      "             A triode record's key figures (Ia, gm, mu, emission) are its section's.\n"
      "  --repeat   grades a box of tubes of type TYPE, one after another: asks on standard error\n"
      "             for each tube's label (a line of standard input; an empty line takes the next\n"
      "             number, T01, T02, ..., or after --label FIRST), ramps the heater up, tests the\n"
      "             tube, prints its results under a line \"== LABEL ==\", switches the heater off\n"
      "             for the swap and keeps the record. The end of the input ends the box: then the\n"
      "             matched pairs of the tubes tested (within 10 %) are printed as kathrix match\n"
      "             prints them.\n"
      "Exit status: 0 test ended normally; 1 link fault; 2 bad arguments, unreadable or refused\n"
      "set-up file, or a library that cannot be opened or kept in; 4 the test ended normally but\n"
      "the library did not keep it; 130 interrupted (the results of the points measured are printed).\n",
      out);
}

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

// The options of a run, such as --port and --section, must be listed here too, although
// ReadRunOption reads them: SplitArguments refuses a name that is missing from this table.
constexpr OptionSpec kQuicktestOptions[] = {{"--port", Takes::value},    {"--tsv", Takes::nothing},
                                            {"--library", Takes::value}, {"--tube", Takes::value},
                                            {"--label", Takes::value},   {"--section", Takes::value},
                                            {"--quiet", Takes::nothing}, {"--repeat", Takes::nothing}};

// The kind as typed: the quick-test window of a triode or of a pentode.
Result<QuickTestKind> kindOf(const std::vector<std::string>& args) {
  // Guards the reads of args[1] below. The comparison is exact, so "Triode" is refused.
  if (args.size() < 2) return Fail("quicktest wants triode or pentode");
  if (args[1] == "triode") return kQuickTestTriode;
  if (args[1] == "pentode") return kQuickTestPentode;
  return Fail("quicktest wants triode or pentode, got \"" + args[1] + "\"");
}

}  // namespace

Result<QuickTestArgs> ParseQuickTest(const std::vector<std::string>& args) {
  QuickTestArgs a;
  // The kind is settled before the options are split, so a missing or wrong kind is reported ahead
  // of any option error.
  const Result<QuickTestKind> kind = kindOf(args);
  if (!kind) return Fail(kind.error());
  a.kind = *kind;
  // Starts at 2 to pass over "quicktest" and the kind, which leaves the set-up file as the one
  // positional argument expected.
  const Result<options::Split> split = options::SplitArguments(args, 2, kQuicktestOptions);
  if (!split) return Fail(split.error());
  for (const Given& g : split->given) {
    // Every option goes through here first. ReadRunOption fills the InstrumentRunArgs part of a
    // and leaves --tsv and --repeat alone, which the next lines pick up. It can fail, for example
    // on "--section 3".
    if (Status shared = options::ReadRunOption(g, a); !shared) return Fail(shared.error());
    if (g.name == "--tsv") a.tsv = true;
    if (g.name == "--repeat") a.repeat = true;
  }
  // Must follow the loop: --port may stand after the set-up file, and the device is resolved from
  // the value the loop stored.
  if (Status run = options::ReadSetupAndDevice(split->positional, a); !run) return Fail(run.error());
  if (a.repeat) {
    // A box of tubes of one type: the labels come as the tubes do, the
    // first from --label when given.
    if (a.tube.empty()) return Fail("--repeat wants --tube TYPE, the type of the tubes in the box");
    // Returns before CheckKeep, which would refuse a tube type without a label. "--repeat --tube
    // 12AX7" is complete here, while "--tube 12AX7" without --repeat fails below.
    return a;
  }
  if (Status keep = options::CheckKeep(*split, a); !keep) return Fail(keep.error());
  return a;
}

}  // namespace kx::batch
