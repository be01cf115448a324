/*
 * Turns the arguments of the library mode into a LibraryArgs, or into the message they are refused
 * with, and holds the mode's help text. ParseLibrary settles the action word first, has the shared
 * splitter sort the rest by the option table, copies the options over and last checks what the
 * chosen action allows. The library itself is not opened here, so a record id is only read as a
 * number, not looked up.
 */
#include "batch/CommandLineLibrary.h"

namespace kx::batch {

void PrintLibraryUsage(std::FILE* out) {
  std::fputs(
      "usage: kathrix library list [--library DB] [--tube TYPE] [--recent]\n"
      "       kathrix library export ID [--library DB] [--csv FILE] [--matrix FILE]\n"
      "  DB is a file path (an SQLite file) or a postgresql:// URL\n"
      "  (postgresql://user@host:port/database?sslmode=require; ?host=/socket/dir too); without it,\n"
      "  KATHRIX_LIBRARY, else library.sqlite in the data folder (on Linux ~/.local/share/kathrix/),\n"
      "  the library the windows use. A file that is not there is refused (\"no library at ...\"):\n"
      "  only keeping a run makes one. A password is best kept in ~/.pgpass or PGPASSWORD: in the\n"
      "  URL, the process listing shows it.\n"
      "  list    prints one record a line, tab-separated: id, tube type, label, date and time (UTC),\n"
      "          kind (curves, triode test, pentode test), then the key results: Ia at the\n"
      "          operating point (mA), gm (mA/V), mu, emission (%), the fitted model's error (%),\n"
      "          the section, and last where the data came from (the port, or \"simulated 12AX7\":\n"
      "          no real tube); \"-\" where a record has none. --tube shows one type only (its case\n"
      "          does not matter). The kept records; --recent the journal's instead: every run and\n"
      "          quick test of the windows, kept by itself without a label (the last 200).\n"
      "  export  writes record ID as the program's data files: --csv every point at full\n"
      "          precision, --matrix the measurement matrix file (at least one of the two).\n"
      "Exit status: 0 done; 2 bad arguments, a library that cannot be opened, no such record, a\n"
      "record without points to export, or a file that cannot be written.\n",
      out);
}

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

// One table serves both actions, so --tube and --recent get through the split after export too;
// readExport turns them away. A new option needs an entry here and a line in ParseLibrary's loop.
constexpr OptionSpec kLibraryOptions[] = {{"--library", Takes::value},
                                          {"--tube", Takes::value},
                                          {"--csv", Takes::value},
                                          {"--matrix", Takes::value},
                                          {"--recent", Takes::nothing}};

// Needs at least the mode word: front() of an empty vector is undefined. With "library" alone the
// size is 1, and the size test keeps args[1] from being read.
Result<LibraryAction> actionOf(const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail(args.front() + " wants list or export");
  if (args[1] == "list") return LibraryAction::list;
  if (args[1] == "export") return LibraryAction::exportRecord;
  return Fail(args.front() + " wants list or export, got \"" + args[1] + "\"");
}

// export ID: the one record, the files it is written to, and nothing of list's.
Status readExport(const std::vector<std::string>& positional, LibraryArgs& a) {
  // Exactly one id: none and several are refused alike, so "export 12 13" does not write record 12
  // and drop 13.
  if (positional.size() != 1) return Fail("library export wants one record id");
  const Result<long long> id = options::ParseRecordId(positional.front());
  if (!id) return Fail(id.error());
  a.recordId = *id;
  // An empty name stands for "not given", here and for the tube type below.
  if (a.csv.empty() && a.matrix.empty()) return Fail("library export wants --csv FILE or --matrix FILE");
  if (!a.tube.empty()) return Fail("library export takes no --tube");
  if (a.recent) return Fail("library export takes no --recent");
  return Status::Ok();
}

}  // namespace

Result<LibraryArgs> ParseLibrary(const std::vector<std::string>& args) {
  LibraryArgs a;
  const Result<LibraryAction> action = actionOf(args);
  if (!action) return Fail(action.error());
  a.action = *action;
  // The 2 skips "library" and the action word, which actionOf has already read.
  const Result<options::Split> split = options::SplitArguments(args, 2, kLibraryOptions);
  if (!split) return Fail(split.error());
  for (const Given& g : split->given) {
    options::ReadLibraryOption(g, a);
    if (g.name == "--tube") a.tube = g.value;
    if (g.name == "--csv") a.csv = g.value;
    if (g.name == "--matrix") a.matrix = g.value;
    if (g.name == "--recent") a.recent = true;
  }
  // Runs after the loop because readExport tests the fields the loop fills. The list action takes
  // no bare words: "library list 12AX7" is refused, naming 12AX7, since a type is given with
  // --tube.
  if (a.action == LibraryAction::exportRecord) {
    if (Status exporting = readExport(split->positional, a); !exporting) return Fail(exporting.error());
  } else if (!split->positional.empty()) {
    return Fail("unknown argument \"" + split->positional.front() + "\"");
  }
  return a;
}

}  // namespace kx::batch
