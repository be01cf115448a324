#pragma once
// What the modes of the command line share: the rules every option follows
// (given at most once, a value is never another option, numbers are whole
// decimal numbers with no sign, blank or fraction), and the options several
// modes take - --port, --library, the record a run keeps, --paper, record
// ids - each read by one function here.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Result.h"
#include "report/Report.h"

namespace kx::batch {

// How the instrument is reached: the simulator (with its tube), and the
// devices that stand in for "Com Port N".
struct PortChoice {
  bool simulate = false;
  std::string simTube;  // empty: the simulator's default tube
  std::vector<std::pair<int, std::string>> portOverrides;
  int portNumber = 1;  // a batch run: the port it opens
};

// --library DB: the tube library a mode reads or keeps into (a file or a
// postgresql:// URL); empty: KATHRIX_LIBRARY, else the data folder's.
struct LibraryOption {
  std::string library;
};

// What kathrix measure and kathrix quicktest share: the set-up file, the
// instrument (--port DEVICE), the progress line, and the record the run keeps
// (--tube TYPE --label LABEL [--section N] [--library DB]).
struct InstrumentRunArgs : LibraryOption {
  std::string setup;
  std::string device;  // the DEVICE of --port as given
  PortChoice port;     // what DEVICE names
  bool quiet = false;  // no progress line on a terminal
  std::string tube, label;
  int section = 1;
};

// The DEVICE of a batch run's --port: "sim" or "sim:TUBE", a port number 1..10
// (all digits), or a device path (it has a '/').
Result<PortChoice> ResolveDevice(const std::string& device);

namespace options {

enum class Takes { nothing, value, optionalValue };  // optionalValue: only as --name=VALUE

struct OptionSpec {
  std::string_view name;
  Takes takes;
};

struct Given {
  std::string_view name;  // as the mode's table spells it
  std::string value;
};

// A mode's arguments split into its options, in the order given, and the
// other arguments.
struct Split {
  std::vector<Given> given;
  std::vector<std::string> positional;

  bool has(std::string_view name) const;
};

bool IsHelp(const std::string& a);
// Qt's own options of the windows (-platform NAME, -style NAME, ...), which
// the application reads itself.
bool IsQtOption(const std::string& a);

// Splits args[first..] into options (checked against `specs`) and the other
// arguments. Each option at most once; the windows (`window`) take one --port
// N=DEVICE per port number and pass Qt's options by.
Result<Split> SplitArguments(const std::vector<std::string>& args, std::size_t first,
                             std::span<const OptionSpec> specs, bool window = false);

bool IsAllDigits(std::string_view text);
// A whole decimal number of digits only, no sign, no blank; false for
// anything else and for a number too large for an int.
bool ParseDigits(std::string_view text, int& out);

// --library DB, which every mode but kathrix model takes, into `to`; other
// options are left alone.
void ReadLibraryOption(const Given& g, LibraryOption& to);

// The options measure and quicktest share (--port, --library, --tube,
// --label, --section, --quiet) into `run`; other options are left alone.
Status ReadRunOption(const Given& g, InstrumentRunArgs& run);
// After the options: the one set-up file, and the DEVICE --port names.
Status ReadSetupAndDevice(const std::vector<std::string>& positional, InstrumentRunArgs& run);
// Keeping a run needs what the record is: --tube and --label together (into
// --library DB, else the library in use); --library and --section only with
// them.
Status CheckKeep(const Split& split, const InstrumentRunArgs& run);

// --paper a4|letter (match and report) into `paper`; other options are left
// alone.
Status ReadPaperOption(const Given& g, report::Paper& paper);
// A record id of the library: a whole number from 1.
Result<long long> ParseRecordId(const std::string& text);

}  // namespace options
}  // namespace kx::batch
