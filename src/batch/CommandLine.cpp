#include "batch/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "instrument/PortNames.h"
#include "sim/TubeModel.h"

namespace kx::batch {

namespace {

void usageWindow(std::FILE* out) {
  std::fputs(
      "usage: kathrix [--simulate[=TUBE]] [--port N=DEVICE]...\n"
      "  --simulate[=TUBE]  attach the built-in simulated instrument (default tube 12AX7)\n"
      "  --port N=DEVICE    use DEVICE for \"Com Port N\" (N = 1..10); also KATHRIX_PORT<N>=DEVICE\n"
      "\n"
      "Batch runs without a window:\n"
      "  kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                  [--csv FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "  kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]\n"
      "  kathrix model triode|pentode DATA [--spice FILE] [--json FILE] [--name NAME]\n"
      "  DEVICE: a port number 1..10, a device path, or sim / sim:TUBE (the simulated instrument).\n"
      "  See kathrix measure --help, kathrix quicktest --help and kathrix model --help.\n",
      out);
}

void usageMeasure(std::FILE* out) {
  std::fputs(
      "usage: kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                       [--csv FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "                       [--model triode|pentode [--spice FILE] [--json FILE]]\n"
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
      "  --model    fits the tube model to the family measured and prints it as kathrix model does;\n"
      "             --spice and --json save it (see kathrix model --help)\n"
      "Output files are checked before anything is measured; each is written whole or not at all.\n"
      "Exit status: 0 run ended normally; 1 link fault (after its messages; the files asked for\n"
      "hold the points measured before it, none when there are none); 2 bad arguments,\n"
      "unreadable or refused set-up file, or an output file that cannot be written; 130 interrupted\n"
      "(Ctrl-C, SIGTERM or SIGHUP; the files asked for hold what was measured, and none is\n"
      "written when the run had not begun); 3 the run ended normally but --model found no fit.\n",
      out);
}

void usageQuicktest(std::FILE* out) {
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

void usageModel(std::FILE* out) {
  std::fputs(
      "usage: kathrix model triode|pentode DATA [--spice FILE] [--json FILE] [--name NAME]\n"
      "  Fits Koren's triode or pentode model to a measured family: DATA is a measurement-matrix\n"
      "  file (.kxd, \"Save Measurement Matrix\") or a CSV file written by Kathrix. A matrix file\n"
      "  holds every value to 2 decimals only, which limits the fit at small currents (said on\n"
      "  standard error). Prints one line per parameter, its name, a tab and its value (triode:\n"
      "  mu ex kg1 kp kvb; pentode: mu ex kg1 kg2 kp kvb), then rms_percent and max_percent (the\n"
      "  anode current's error in % of the family's largest current) and points (points fitted).\n"
      "  --spice    the model as a SPICE subcircuit (ngspice and LTspice): triode pins anode grid\n"
      "             cathode, pentode pins anode screen grid cathode\n"
      "  --json     the parameters, error figures and error per curve as JSON\n"
      "  --name     the subcircuit's name (default: the data file's name without its extension)\n"
      "Exit status: 0 fitted; 2 bad arguments, an unreadable or damaged data file (its line is\n"
      "named) or an output file that cannot be written; 3 no fit (too few points, not converged,\n"
      "or a family the model cannot describe; the reason is on standard error).\n",
      out);
}

enum class Takes { nothing, value, optionalValue };  // optionalValue: only as --name=VALUE

struct OptionSpec {
  std::string_view name;
  Takes takes;
};

constexpr OptionSpec kWindowOptions[] = {{"--simulate", Takes::optionalValue}, {"--port", Takes::value}};
constexpr OptionSpec kMeasureOptions[] = {
    {"--port", Takes::value},  {"--matrix", Takes::value},    {"--list", Takes::value},
    {"--block", Takes::value}, {"--csv", Takes::value},       {"--plot", Takes::value},
    {"--param", Takes::value}, {"--no-text", Takes::nothing}, {"--model", Takes::value},
    {"--spice", Takes::value}, {"--json", Takes::value}};
constexpr OptionSpec kQuicktestOptions[] = {{"--port", Takes::value}, {"--tsv", Takes::nothing}};
constexpr OptionSpec kModelOptions[] = {
    {"--spice", Takes::value}, {"--json", Takes::value}, {"--name", Takes::value}};

struct Given {
  std::string_view name;
  std::string value;
};

bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// Qt's own options of the windows (-platform NAME, -style NAME, ...), which
// the application reads itself.
bool isQtOption(const std::string& a) { return a.rfind("-platform", 0) == 0 || a.rfind("-style", 0) == 0; }

// Splits args[first..] into options (checked against `specs`) and the other
// arguments. Each option at most once, except where `repeatable` allows it.
template <std::size_t N>
bool splitArguments(const std::vector<std::string>& args, std::size_t first, const OptionSpec (&specs)[N],
                    bool window, std::vector<Given>& given, std::vector<std::string>& positional,
                    std::string& error) {
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (window && isQtOption(a)) {
      ++i;  // and its value
      continue;
    }
    if (a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string_view name = std::string_view(a).substr(0, eq);
    const auto* spec =
        std::find_if(std::begin(specs), std::end(specs), [&](const OptionSpec& s) { return s.name == name; });
    if (spec == std::end(specs)) {
      error = "unknown option \"" + a + "\"";
      return false;
    }
    Given g{spec->name, {}};
    const std::string shown(spec->name);
    if (eq != std::string::npos) {
      if (spec->takes == Takes::nothing) {
        error = shown + " takes no value";
        return false;
      }
      g.value = a.substr(eq + 1);
      if (g.value.empty()) {
        error = shown + " needs a value";
        return false;
      }
    } else if (spec->takes == Takes::value) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = shown + " needs a value";
        return false;
      }
      g.value = args[++i];
    }
    // "--list --no-text" means a forgotten file name, not a file named
    // "--no-text".
    if (g.value.rfind("--", 0) == 0) {
      error = shown + " needs a value, not the option \"" + g.value + "\"";
      return false;
    }
    // A second --matrix (or --port) must not silently win over the first.
    // The windows take one --port N=DEVICE per port number.
    const bool perPort = window && g.name == "--port";
    for (const Given& earlier : given) {
      if (earlier.name != g.name) continue;
      if (!perPort) {
        error = shown + " is given twice";
        return false;
      }
      std::pair<int, std::string> a1, a2;
      std::string ignored;
      if (ParsePortOverride(earlier.value, a1, ignored) && ParsePortOverride(g.value, a2, ignored) &&
          a1.first == a2.first) {
        error = "--port " + std::to_string(a1.first) + "=DEVICE is given twice";
        return false;
      }
    }
    given.push_back(std::move(g));
  }
  return true;
}

bool isAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number of digits only, no sign, no blank; false for
// anything else and for a number too large for an int.
bool parseDigits(std::string_view text, int& out) {
  if (!isAllDigits(text)) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool isDevicePath(std::string_view device) {
#ifdef _WIN32
  if (device.find('\\') != std::string_view::npos || device.rfind("COM", 0) == 0) return true;
#endif
  return device.find('/') != std::string_view::npos;
}

void parseWindow(const std::vector<std::string>& args, CommandLine& cl) {
  std::vector<Given> given;
  std::vector<std::string> positional;
  if (!splitArguments(args, 0, kWindowOptions, true, given, positional, cl.error)) return;
  if (!positional.empty()) {
    cl.error = "unknown argument \"" + positional.front() + "\"";
    return;
  }
  for (const Given& g : given) {
    if (g.name == "--simulate") {
      cl.window.simulate = true;
      cl.window.simTube = g.value;
    } else {
      std::pair<int, std::string> override;
      if (!ParsePortOverride(g.value, override, cl.error)) return;
      cl.window.portOverrides.push_back(std::move(override));
    }
  }
}

bool isModelKind(const std::string& kind) { return kind == "triode" || kind == "pentode"; }

void parseModel(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  if (args.size() < 2 || !isModelKind(args[1])) {
    cl.error = args.size() < 2 ? "model wants triode or pentode"
                               : "model wants triode or pentode, got \"" + args[1] + "\"";
    return;
  }
  a.model = args[1];
  std::vector<Given> given;
  std::vector<std::string> positional;
  if (!splitArguments(args, 2, kModelOptions, false, given, positional, cl.error)) return;
  for (const Given& g : given) {
    if (g.name == "--spice") a.spice = g.value;
    if (g.name == "--json") a.json = g.value;
    if (g.name == "--name") a.name = g.value;
  }
  if (positional.size() != 1) {
    cl.error = "one data file expected";
    return;
  }
  a.data = positional.front();
}

void parseBatch(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  std::size_t first = 1;
  if (cl.mode == Mode::model) {
    parseModel(args, cl);
    return;
  }
  if (cl.mode == Mode::quicktest) {
    if (args.size() < 2) {
      cl.error = "quicktest wants triode or pentode";
      return;
    }
    a.kind = args[1];
    if (a.kind != "triode" && a.kind != "pentode") {
      cl.error = "quicktest wants triode or pentode, got \"" + a.kind + "\"";
      return;
    }
    first = 2;
  }
  std::vector<Given> given;
  std::vector<std::string> positional;
  const bool ok = cl.mode == Mode::measure
                      ? splitArguments(args, first, kMeasureOptions, false, given, positional, cl.error)
                      : splitArguments(args, first, kQuicktestOptions, false, given, positional, cl.error);
  if (!ok) return;
  for (const Given& g : given) {
    if (g.name == "--port") a.device = g.value;
    if (g.name == "--matrix") a.matrix = g.value;
    if (g.name == "--list") a.list = g.value;
    if (g.name == "--block") a.block = g.value;
    if (g.name == "--csv") a.csv = g.value;
    if (g.name == "--plot") a.plot = g.value;
    if (g.name == "--no-text") a.addText = false;
    if (g.name == "--tsv") a.tsv = true;
    if (g.name == "--model") a.model = g.value;
    if (g.name == "--spice") a.spice = g.value;
    if (g.name == "--json") a.json = g.value;
    if (g.name == "--param") {
      const auto* p = std::find(std::begin(kParams), std::end(kParams), std::string_view(g.value));
      if (p == std::end(kParams)) {
        cl.error = "unknown --param \"" + g.value + "\"";
        return;
      }
      a.param = static_cast<int>(p - std::begin(kParams));
    }
  }
  if (!a.model.empty() && !isModelKind(a.model)) {
    cl.error = "--model wants triode or pentode, got \"" + a.model + "\"";
    return;
  }
  if (a.model.empty() && (!a.spice.empty() || !a.json.empty())) {
    cl.error =
        std::string(a.spice.empty() ? "--json" : "--spice") + " saves a fitted model: it needs --model";
    return;
  }
  if (positional.size() != 1) {
    cl.error = "one set-up file expected";
    return;
  }
  a.setup = positional.front();
  if (a.device.empty()) {
    cl.error = "--port DEVICE is required";
    return;
  }
  if (!ResolveDevice(a.device, a.port, cl.error)) return;
  if (a.param >= kFirstStoredParam && (!a.list.empty() || !a.block.empty())) {
    // Stored curves are kept by the window's "Store" button only.
    cl.error = std::string("--param ") + kParams[a.param] + ": a batch run has no stored curves to write";
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (!args.empty() && args.front() == "measure") cl.mode = Mode::measure;
  if (!args.empty() && args.front() == "quicktest") cl.mode = Mode::quicktest;
  if (!args.empty() && args.front() == "model") cl.mode = Mode::model;
  // Help wins over everything else on the line.
  const std::size_t first = cl.mode == Mode::window ? 0 : 1;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (cl.mode == Mode::window && isQtOption(args[i])) {
      ++i;
    } else if (isHelp(args[i])) {
      cl.help = true;
      return cl;
    }
  }
  if (cl.mode == Mode::window) {
    parseWindow(args, cl);
  } else {
    parseBatch(args, cl);
  }
  return cl;
}

bool ResolveDevice(const std::string& device, PortChoice& choice, std::string& error) {
  if (device == "sim" || device.rfind("sim:", 0) == 0) {
    choice.simulate = true;
    if (device.size() > 4) {
      // A misspelt tube must not quietly measure another one.
      const auto tube = sim::FindTube(device.substr(4));
      if (!tube) {
        error = "unknown simulated tube \"" + device.substr(4) + "\" (known: " + sim::KnownTubeNames() + ")";
        return false;
      }
      choice.simTube = tube->name;
    }
    choice.portNumber = 1;
    return true;
  }
  if (isAllDigits(device)) {
    int n = 0;
    if (!parseDigits(device, n) || n < kFirstPort || n > kLastPort) {
      error = "port number " + device + " is outside 1..10";
      return false;
    }
    choice.portNumber = n;
    return true;
  }
  if (!isDevicePath(device)) {
    error = "--port wants a port number 1..10, a device path or sim, got \"" + device + "\"";
    return false;
  }
  choice.portOverrides.emplace_back(kFirstPort, device);
  choice.portNumber = kFirstPort;
  return true;
}

void PrintUsage(Mode mode, std::FILE* out) {
  switch (mode) {
    case Mode::window:
      usageWindow(out);
      break;
    case Mode::measure:
      usageMeasure(out);
      break;
    case Mode::quicktest:
      usageQuicktest(out);
      break;
    case Mode::model:
      usageModel(out);
      break;
  }
}

}  // namespace kx::batch
