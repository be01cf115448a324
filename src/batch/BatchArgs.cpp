/*
 * Turns the command line of a batch run into an Args record, and the text given to --port into a
 * PortChoice. ParseArgs works on the words alone: it touches no file or device and leaves the
 * device text uninterpreted. ResolveDevice then takes that text and decides between the simulator,
 * a numbered port and a path. Both stop at the first mistake with one line on standard error and
 * return false, with the output record possibly half filled.
 */
#include "batch/BatchArgs.h"

#include <cstdlib>

#include "sim/TubeModel.h"

namespace kx::batch {

// The option names, the quantities of --param and the port range are written out by hand here, so
// a change in ParseArgs, kParams or ResolveDevice needs the same change in this text.
void UsageMeasure(std::FILE* out) {
  std::fputs(
      "usage: kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                       [--csv FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "  Loads the set-up file (the calibration file Kathrix_3d10.cal of the current directory is\n"
      "  read, or created when missing), checks the supply, ramps the heater up (ten one-second\n"
      "  steps), measures the family of curves and writes the files asked for; then switches the\n"
      "  heater off and closes the port (also after Ctrl-C or SIGTERM, which end the run as\n"
      "  \"Abort !\" would). Every message of the windows goes to standard error, one line each;\n"
      "  questions are answered Yes.\n"
      "  DEVICE     a port number 1..10 (mapped as the windows map it, KATHRIX_PORT<N> included),\n"
      "             a device path, or sim / sim:TUBE for the simulated instrument\n"
      "  --matrix   the measurement matrix file (\"Save Measurement Matrix\")\n"
      "  --list     one quantity as a list (\"Save as List\"); --block as a block (\"Save as Block\")\n"
      "  --csv      every measured point as comma-separated values\n"
      "  --param    the quantity of --list/--block: ia (default), is, iafit, diadv, dvdia, iastored,\n"
      "             isstored; the fitted ones need a set-up whose graph shows fitted curves, and a\n"
      "             batch run has no stored curves\n"
      "  --no-text  list and block files without their text lines (\"Add Text\" unchecked)\n"
      "  --plot     the graph as the set-up's graph settings draw it: BMP, or PNG/SVG by extension\n"
      "Output files are checked before anything is measured; each is written whole or not at all.\n"
      "Exit status: 0 run ended normally; 1 link fault (after its messages; the files asked for\n"
      "hold the points measured before it, none when there are none); 2 bad arguments,\n"
      "unreadable or refused set-up file, or an output file that cannot be written; 130 interrupted\n"
      "(Ctrl-C, SIGTERM or SIGHUP; the files asked for hold what was measured, and none is\n"
      "written when the run had not begun).\n",
      out);
}

void UsageQuicktest(std::FILE* out) {
  std::fputs(
      "usage: kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]\n"
      "  Loads the set-up file, checks the supply, ramps the heater up, runs the quick test with\n"
      "  the set-up file's quick-test set points and prints the results of the quick-test window\n"
      "  as a table; with --tsv one line per result label: its name, a tab, its text, in the\n"
      "  window's order. Then switches the heater off and closes the port.\n"
      "  DEVICE as for kathrix measure.\n"
      "Exit status: 0 test ended normally; 1 link fault; 2 bad arguments or unreadable or refused\n"
      "set-up file; 130 interrupted (the results of the points measured are printed).\n",
      out);
}

// Reads argv[1] unchecked, so the caller must have made sure that argc is at least 2. For
// quicktest the kind must come directly after the command; options and the set-up file may then
// follow in any order. An option given twice keeps its last value.
bool ParseArgs(int argc, char** argv, Args& a) {
  a.command = argv[1];
  int i = 2;
  if (a.command == "quicktest") {
    if (i >= argc) {
      std::fprintf(stderr, "kathrix: quicktest wants triode or pentode\n");
      return false;
    }
    a.kind = argv[i++];
    if (a.kind != "triode" && a.kind != "pentode") {
      std::fprintf(stderr, "kathrix: quicktest wants triode or pentode, got \"%s\"\n", a.kind.c_str());
      return false;
    }
  }
  std::vector<std::string> positional;
  for (; i < argc; ++i) {
    const std::string s = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it again as an option or a set-up file. A missing or empty value is refused, but one
    // that starts with '-' is accepted as it stands.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "kathrix: %s needs a value\n", s.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    // Options of the other command fail these tests and end up as unknown: --tsv with measure,
    // --csv with quicktest.
    const bool measure = a.command == "measure";
    if (s == "--port") {
      if (!value(a.device)) return false;
    } else if (measure && s == "--matrix") {
      if (!value(a.matrix)) return false;
    } else if (measure && s == "--list") {
      if (!value(a.list)) return false;
    } else if (measure && s == "--block") {
      if (!value(a.block)) return false;
    } else if (measure && s == "--csv") {
      if (!value(a.csv)) return false;
    } else if (measure && s == "--plot") {
      if (!value(a.plot)) return false;
    } else if (measure && s == "--no-text") {
      a.addText = false;
    } else if (measure && s == "--param") {
      std::string p;
      if (!value(p)) return false;
      // The default 0 already means "ia", so -1 has to mark "not found" or an unknown name would
      // pass as that.
      a.param = -1;
      // The index in kParams is the value kept, "diadv" giving 3; the 7 must stay equal to the
      // length of that table.
      for (int k = 0; k < 7; ++k)
        if (p == kParams[k]) a.param = k;
      if (a.param < 0) {
        std::fprintf(stderr, "kathrix: unknown --param \"%s\"\n", p.c_str());
        return false;
      }
    } else if (!measure && s == "--tsv") {
      a.tsv = true;
    } else if (!s.empty() && s[0] == '-') {
      std::fprintf(stderr, "kathrix: unknown option \"%s\"\n", s.c_str());
      return false;
    } else {
      positional.push_back(s);
    }
  }
  if (positional.size() != 1) {
    std::fprintf(stderr, "kathrix: one set-up file expected\n");
    return false;
  }
  a.setup = positional[0];
  if (a.device.empty()) {
    std::fprintf(stderr, "kathrix: --port DEVICE is required\n");
    return false;
  }
  return true;
}

// The order of the tests matters: the simulator names first, then one or two digits, and whatever
// is left is taken as a path without checking that it exists.
bool ResolveDevice(const std::string& device, PortChoice& choice) {
  if (device == "sim" || device.rfind("sim:", 0) == 0) {
    choice.simulate = true;
    // "sim" and "sim:" are at most 4 characters long and leave simTube empty, which selects the
    // default tube.
    if (device.size() > 4) {
      // A misspelt tube must not quietly measure another one.
      const auto tube = sim::FindTube(device.substr(4));
      if (!tube) {
        std::fprintf(stderr, "kathrix: unknown simulated tube \"%s\" (known: %s)\n", device.substr(4).c_str(),
                     sim::KnownTubeNames().c_str());
        return false;
      }
      choice.simTube = tube->name;
    }
    choice.portNumber = 1;
    return true;
  }
  // Longer digit strings such as "007" are treated as paths, while "05" is port 5 and "0" or "11"
  // is refused by the range check.
  bool digits = !device.empty() && device.size() <= 2;
  for (char c : device) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    choice.portNumber = std::atoi(device.c_str());
    if (choice.portNumber < 1 || choice.portNumber > 10) {
      std::fprintf(stderr, "kathrix: port number %s is outside 1..10\n", device.c_str());
      return false;
    }
    return true;
  }
  // The override is entered for port 1 and port 1 is then chosen, so the two numbers must agree
  // for the path to be used.
  choice.portOverrides.emplace_back(1, device);
  choice.portNumber = 1;
  return true;
}

}  // namespace kx::batch
