/*
 * Holds the parsing steps that the command-line modes share. SplitArguments comes first: it checks
 * the raw arguments against a mode's option table and gives back options and positional arguments.
 * The mode then passes each option to the Read functions, which ignore names that are not theirs,
 * and afterwards calls ReadSetupAndDevice and CheckKeep, which need all options to have been read.
 * Errors travel back as message texts; nothing is printed here.
 */
#include "batch/CommandLineOptions.h"

#include <algorithm>
#include <charconv>

#include "instrument/PortNames.h"
#include "sim/SimPort.h"
#include "sim/TubeModel.h"

namespace kx::batch {

namespace {

bool isDevicePath(std::string_view device) {
#ifdef _WIN32
  // On Windows a backslash anywhere or a leading "COM" in capitals also marks a device, so "COM3"
  // counts as a path there and is refused elsewhere.
  if (device.find('\\') != std::string_view::npos || device.rfind("COM", 0) == 0) return true;
#endif
  return device.find('/') != std::string_view::npos;
}

}  // namespace

// The forms are tried in a fixed order: simulator, then all digits, then path. What fits none of
// them is an error, so a mistyped "simm" is reported and not opened as a device.
Result<PortChoice> ResolveDevice(const std::string& device) {
  PortChoice choice;
  if (device == "sim" || device.rfind("sim:", 0) == 0) {
    choice.simulate = true;
    if (device == "sim:")
      return Fail("sim: names no tube: give sim, or sim:TUBE with one of " + sim::KnownTubeNames());
    // Longer than "sim:", which is 4 characters, so a tube is named: "sim:12AX7" leaves "12AX7".
    // Plain "sim" skips this and keeps simTube empty, the default tube.
    if (device.size() > 4) {
      // A misspelt tube must not quietly measure another one.
      const sim::SimTubeChoice named = sim::ParseSimTube(device.substr(4));
      const auto tube = sim::FindTube(named.tube);
      if (!tube)
        return Fail("unknown simulated tube \"" + device.substr(4) + "\" (known: " + sim::KnownTubeNames() +
                    ")");
      // Stores the name as the found tube spells it, and puts "+Vg" back because the wiring was
      // split off before the lookup.
      choice.simTube = tube->name + (named.wiring == sim::Wiring::PositiveGrid ? "+Vg" : "");
    }
    choice.portNumber = 1;
    return choice;
  }
  if (options::IsAllDigits(device)) {
    int n = 0;
    // ParseDigits also fails on a number too large for an int, so such a number gets the same
    // range message as 0.
    if (!options::ParseDigits(device, n) || !IsPortNumber(n))
      return Fail("port number " + device + " is outside " + PortRangeText());
    choice.portNumber = n;
    return choice;
  }
  if (!isDevicePath(device))
    return Fail("--port wants a port number " + PortRangeText() + ", a device path or sim, got \"" + device +
                "\"");
  choice.portOverrides.emplace_back(kFirstPort, device);
  choice.portNumber = kFirstPort;
  return choice;
}

namespace options {

bool Split::has(std::string_view name) const {
  return std::any_of(given.begin(), given.end(), [&](const Given& g) { return g.name == name; });
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

bool IsQtOption(const std::string& a) { return a.rfind("-platform", 0) == 0 || a.rfind("-style", 0) == 0; }

Result<Split> SplitArguments(const std::vector<std::string>& args, std::size_t first,
                             std::span<const OptionSpec> specs, bool window) {
  Split split;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (window && IsQtOption(a)) {
      ++i;  // and its value
      continue;
    }
    // A lone "-" and an empty argument count as positional, not as options.
    if (a.size() < 2 || a[0] != '-') {
      split.positional.push_back(a);
      continue;
    }
    // Only arguments with two dashes are split at "=". Without one eq is npos, and substr then
    // takes the whole argument as the name.
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string_view name = std::string_view(a).substr(0, eq);
    const auto spec =
        std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
    if (spec == specs.end()) return Fail("unknown option \"" + a + "\"");
    // The name is taken from the table and not from the argument, so the view does not depend on
    // args. The value stays empty when an optionalValue option stands alone: "--simulate 12AX7"
    // leaves "12AX7" as a positional argument.
    Given g{spec->name, {}};
    const std::string shown(spec->name);
    if (eq != std::string::npos) {
      if (spec->takes == Takes::nothing) return Fail(shown + " takes no value");
      g.value = a.substr(eq + 1);
      if (g.value.empty()) return Fail(shown + " needs a value");
    } else if (spec->takes == Takes::value) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail(shown + " needs a value");
      // Moves past the value, so that the loop does not read it again as an argument of its own.
      g.value = args[++i];
    }
    // "--list --no-text" means a forgotten file name, not a file named
    // "--no-text".
    if (g.value.rfind("--", 0) == 0)
      return Fail(shown + " needs a value, not the option \"" + g.value + "\"");
    // A second --matrix (or --port) must not silently win over the first.
    // The windows take one --port N=DEVICE per port number.
    const bool perPort = window && g.name == "--port";
    for (const Given& earlier : split.given) {
      if (earlier.name != g.name) continue;
      if (!perPort) return Fail(shown + " is given twice");
      // Two window ports clash only when both parse and name the same number: "1=/dev/a" and
      // "2=/dev/b" may stand together. A value that does not parse passes here and is reported by
      // ParseWindow.
      const auto a1 = ParsePortOverride(earlier.value);
      const auto a2 = ParsePortOverride(g.value);
      if (a1 && a2 && a1->first == a2->first)
        return Fail("--port " + std::to_string(a1->first) + "=DEVICE is given twice");
    }
    split.given.push_back(std::move(g));
  }
  return split;
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseDigits(std::string_view text, int& out) {
  if (!IsAllDigits(text)) return false;
  // The digit test alone is not enough: 99999999999 passes it but does not fit a 32-bit int, so
  // from_chars reports an error and leaves out unchanged.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

void ReadLibraryOption(const Given& g, LibraryOption& to) {
  if (g.name == "--library") to.library = g.value;
}

Status ReadRunOption(const Given& g, InstrumentRunArgs& run) {
  ReadLibraryOption(g, run);
  if (g.name == "--port") run.device = g.value;
  if (g.name == "--quiet") run.quiet = true;
  if (g.name == "--tube") run.tube = g.value;
  if (g.name == "--label") run.label = g.value;
  // --section: 1, or 2 for the second section of a double triode.
  if (g.name == "--section" && (!ParseDigits(g.value, run.section) || run.section < 1 || run.section > 2))
    return Fail("--section wants 1 or 2, got \"" + g.value + "\"");
  return Status::Ok();
}

Status ReadSetupAndDevice(const std::vector<std::string>& positional, InstrumentRunArgs& run) {
  if (positional.size() != 1) return Fail("one set-up file expected");
  run.setup = positional.front();
  // SplitArguments refuses empty values, so an empty device can only mean that --port was not
  // given.
  if (run.device.empty()) return Fail("--port DEVICE is required");
  Result<PortChoice> port = ResolveDevice(run.device);
  if (!port) return Fail(port.error());
  run.port = std::move(*port);
  return Status::Ok();
}

Status CheckKeep(const Split& split, const InstrumentRunArgs& run) {
  if (run.tube.empty() != run.label.empty())
    return Fail("--tube TYPE and --label LABEL go together: they name the record the run keeps");
  // The section is looked up in the split because its default is 1: the field alone cannot tell
  // "--section 1" from no option.
  if (run.tube.empty() && (!run.library.empty() || split.has("--section")))
    return Fail("--library and --section belong to --tube TYPE --label LABEL, the record the run keeps");
  return Status::Ok();
}

Status ReadPaperOption(const Given& g, report::Paper& paper) {
  if (g.name != "--paper") return Status::Ok();
  if (g.value == "a4") {
    paper = report::Paper::A4;
  } else if (g.value == "letter") {
    paper = report::Paper::Letter;
  } else {
    return Fail("--paper wants a4 or letter, got \"" + g.value + "\"");
  }
  return Status::Ok();
}

Result<long long> ParseRecordId(const std::string& text) {
  int id = 0;
  // Zero, a sign, a blank or a number beyond an int all end in the same message.
  if (!ParseDigits(text, id) || id < 1)
    return Fail("the record id \"" + text + "\" is not a whole number from 1");
  return static_cast<long long>(id);
}

}  // namespace options
}  // namespace kx::batch
