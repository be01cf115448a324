/*
 * Reads the arguments of the match mode into a MatchArgs, or into the message they are refused
 * with, and holds the mode's help text and the number of tubes in a set. The word after "match"
 * chooses pairs or quads; the shared splitter sorts the rest, and readMatchOption checks and
 * stores one option at a time. Rules that involve several options, or a missing one, wait until
 * all have been read. No matching is done here.
 */
#include "batch/CommandLineMatch.h"

#include <charconv>

namespace kx::batch {

void PrintMatchUsage(std::FILE* out) {
  std::fputs(
      "usage: kathrix match pairs|quads --tube TYPE [--library DB] [--by quicktest|curves]\n"
      "                     [--tolerance PCT] [--pdf FILE [--paper a4|letter]]\n"
      "  Matched sets of the kept tubes of one type, the closest sets first, tab-separated under a\n"
      "  header line: one line per tube with its set's number, its label, Ia at the operating point\n"
      "  (mA), gm (mA/V), mu, emission (%) and where its data came from; then a line of the set's\n"
      "  number, \"spread\" and the spread in % (and \"simulated\" when a member's data came from\n"
      "  the simulator). Each tube (label) is in one set at most, and its latest record of the kind\n"
      "  compared is the one used. The library as for kathrix library.\n"
      "  --by quicktest (default): two tubes differ by the larger of the differences of Ia at the\n"
      "      operating point and of gm, each in % of the larger value; --by curves: by the RMS\n"
      "      difference of Ia over the set points both measured, in % of the larger RMS current.\n"
      "      A set's spread is the largest difference between two of its members.\n"
      "  --tolerance  sets that spread wider are left out (default 10).\n"
      "  Pairs are exact: the most pairs possible, and of those the smallest sum of spreads (a\n"
      "  minimum-weight matching). Quads come from a heuristic: the exact pairs are paired again\n"
      "  exactly, and members are exchanged between quads (and with tubes left over) while the sum\n"
      "  of spreads falls; the best of several such starts is printed.\n"
      "  --pdf      also a certificate of every set, one page each (its tubes, their figures, the\n"
      "             spread, their curves in one plot); --paper letter for Letter instead of A4\n"
      "Exit status: 0 sets found; 2 bad arguments, no library there or one that cannot be opened, or a\n"
      "--pdf that cannot be written; 3 no set within the tolerance (said on standard error).\n",
      out);
}

// Anything but pairs counts as four, so a further kind of set would need its own case here.
int SetSize(MatchedSets sets) { return sets == MatchedSets::pairs ? 2 : 4; }

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

constexpr OptionSpec kMatchOptions[] = {{"--library", Takes::value}, {"--tube", Takes::value},
                                        {"--by", Takes::value},      {"--tolerance", Takes::value},
                                        {"--pdf", Takes::value},     {"--paper", Takes::value}};

// Expects the mode word at the front, as the messages begin with it; the size test comes before
// args[1] is read.
Result<MatchedSets> setsOf(const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail(args.front() + " wants pairs or quads");
  if (args[1] == "pairs") return MatchedSets::pairs;
  if (args[1] == "quads") return MatchedSets::quads;
  return Fail(args.front() + " wants pairs or quads, got \"" + args[1] + "\"");
}

// Runs once per option given. A name without a branch here falls through to Ok, so the splitter's
// table is what keeps unknown options out.
Status readMatchOption(const Given& g, MatchArgs& a) {
  options::ReadLibraryOption(g, a);
  if (g.name == "--tube") a.tube = g.value;
  if (g.name == "--pdf") a.pdf = g.value;
  if (Status paper = options::ReadPaperOption(g, a.paper); !paper) return paper;
  if (g.name == "--by") {
    // Both spellings are checked first, so the choice below can take whatever is not "curves" as
    // quicktest.
    if (g.value != "quicktest" && g.value != "curves")
      return Fail("--by wants quicktest or curves, got \"" + g.value + "\"");
    a.by = g.value == "curves" ? library::MatchBy::Curves : library::MatchBy::QuickTest;
  }
  if (g.name == "--tolerance") {
    const char* end = g.value.data() + g.value.size();
    // from_chars ignores the locale, so the decimal sign is a point, and it skips no leading
    // blanks. It stops at the first character that does not fit: "10%" gives 10 but stops at the %
    // sign, short of the end, and is refused. The negated comparison also catches "nan", which is
    // neither below nor above 0; "inf" fails the upper limit. The number goes straight into
    // a.tolerance, which does no harm on refusal because ParseMatch then returns only the message.
    const auto [stop, ec] = std::from_chars(g.value.data(), end, a.tolerance);
    if (ec != std::errc() || stop != end || !(a.tolerance >= 0) || a.tolerance > 1e6)
      return Fail("--tolerance wants a percentage of 0 or more, got \"" + g.value + "\"");
  }
  return Status::Ok();
}

}  // namespace

Result<MatchArgs> ParseMatch(const std::vector<std::string>& args) {
  MatchArgs a;
  const Result<MatchedSets> sets = setsOf(args);
  if (!sets) return Fail(sets.error());
  a.sets = *sets;
  // Starts behind "match" and the pairs or quads word.
  const Result<options::Split> split = options::SplitArguments(args, 2, kMatchOptions);
  if (!split) return Fail(split.error());
  for (const Given& g : split->given)
    if (Status read = readMatchOption(g, a); !read) return Fail(read.error());
  if (!split->positional.empty()) return Fail("unknown argument \"" + split->positional.front() + "\"");
  // --paper without --pdf is told before a missing --tube.
  if (a.paper == report::Paper::Letter && a.pdf.empty()) return Fail("--paper belongs to --pdf FILE");
  // The other settings have defaults, but the tube type has none to fall back on.
  if (a.tube.empty()) return Fail("match wants --tube TYPE");
  return a;
}

}  // namespace kx::batch
