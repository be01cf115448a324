/*
 * Reads the command line of a start with windows into a WindowArgs and holds the general usage
 * text. ParseWindow uses the same SplitArguments as the batch modes but in its window form, which
 * skips Qt's own options and accepts several ports. Tube names and port overrides are checked
 * while the options are read, so a bad one is returned as an error from the parse.
 */
#include "batch/CommandLineWindow.h"

#include "instrument/PortNames.h"
#include "sim/TubeModel.h"

namespace kx::batch {

// Repeats the synopsis of the batch modes as well, so a change to the options of one of them has
// to be made here too.
void PrintWindowUsage(std::FILE* out) {
  std::fputs(
      "usage: kathrix [--simulate[=TUBE]] [--port N=DEVICE]... [--library DB]\n"
      "  --simulate[=TUBE]  attach the built-in simulated instrument (default tube 12AX7)\n"
      "  --port N=DEVICE    use DEVICE for \"Com Port N\" (N = 1..10); also KATHRIX_PORT<N>=DEVICE\n"
      "  --library DB       the tube library in use (else KATHRIX_LIBRARY, else the one used last,\n"
      "                     else library.sqlite in the data folder); every run and quick test is\n"
      "                     kept there by itself as a recent record\n"
      "\n"
      "Batch runs without a window:\n"
      "  kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                  [--csv FILE] [--csv-fit FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "                  [--plot-size WxH] [--quiet]\n"
      "  kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv] [--quiet]\n"
      "  (both also [--tube TYPE --label LABEL [--section N] [--library DB]] to keep the run)\n"
      "  kathrix model LAW DATA... [--weight W] [--compare] [--spice FILE] [--json FILE] [--name NAME]\n"
      "  DEVICE: a port number 1..10, a device path, or sim / sim:TUBE (the simulated instrument).\n"
      "The tube library (DB: a file path or a postgresql:// URL; without --library DB the one of\n"
      "KATHRIX_LIBRARY, else library.sqlite in the data folder, as the windows use):\n"
      "  kathrix library list [--library DB] [--tube TYPE] [--recent]\n"
      "  kathrix library export ID [--library DB] [--csv FILE] [--matrix FILE]\n"
      "  kathrix match pairs|quads --tube TYPE [--library DB] [--by quicktest|curves] [--tolerance PCT]\n"
      "                [--pdf FILE [--paper a4|letter]]\n"
      "  kathrix report ID... [--library DB] --pdf FILE [--paper a4|letter]\n"
      "  See kathrix measure --help, kathrix quicktest --help, kathrix model --help,\n"
      "  kathrix library --help, kathrix match --help and kathrix report --help.\n",
      out);
}

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

// --simulate takes its tube only after "=", as its value is optional; the other two also accept it
// as the next argument.
constexpr OptionSpec kWindowOptions[] = {
    {"--simulate", Takes::optionalValue}, {"--port", Takes::value}, {"--library", Takes::value}};

}  // namespace

Result<WindowArgs> ParseWindow(const std::vector<std::string>& args) {
  WindowArgs a;
  // Starts at 0 because there is no mode name to pass over. The last argument turns on the window
  // rules.
  const Result<options::Split> split = options::SplitArguments(args, 0, kWindowOptions, true);
  if (!split) return Fail(split.error());
  // No positional argument is taken here, so a mistyped mode such as "mesure" ends up in this
  // message.
  if (!split->positional.empty()) return Fail("unknown argument \"" + split->positional.front() + "\"");
  for (const Given& g : split->given) {
    if (g.name == "--simulate") {
      a.port.simulate = true;
      // Empty means plain --simulate, which leaves simTube empty for the default tube.
      // "--simulate=" never gets this far, since SplitArguments refuses an empty value after "=".
      if (!g.value.empty()) {
        // A misspelt tube must not quietly simulate another one.
        const auto tube = sim::FindTube(g.value);
        if (!tube)
          return Fail("unknown simulated tube \"" + g.value + "\" (known: " + sim::KnownTubeNames() + ")");
        a.port.simTube = tube->name;
      }
    } else if (g.name == "--library") {
      options::ReadLibraryOption(g, a);
    } else {
      // Only --port is left of the table's three names. A new option in kWindowOptions needs its
      // own branch above, or its value would be parsed as N=DEVICE.
      auto override = ParsePortOverride(g.value);
      if (!override) return Fail(override.error());
      a.port.portOverrides.push_back(std::move(*override));
    }
  }
  return a;
}

}  // namespace kx::batch
