#pragma once
// The command line of every mode: the windows (`kathrix [--simulate[=TUBE]]
// [--port N=DEVICE]...`) and the batch modes `kathrix measure` and
// `kathrix quicktest`, `kathrix model` (a tube model fitted to a data file),
// and the tube library's `kathrix library` and `kathrix match`. One parser
// reads them all with the same rules: an option is given at most once
// (--port N=DEVICE of the windows once per N), a value is never another
// option, numbers are whole decimal numbers with no sign, blank or fraction.
// Each mode has one help text.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kx::batch {

enum class Mode { window, measure, quicktest, model, library, match, report };

// The program's exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitLinkFault = 1;
inline constexpr int kExitUsage = 2;  // refused arguments, set-up file or output file
inline constexpr int kExitNoFit = 3;  // a tube model could not be fitted
// The run ended normally and its files were written, but the library did not keep it.
inline constexpr int kExitNotKept = 4;
inline constexpr int kExitNoSet = 3;  // match: no set within the tolerance
inline constexpr int kExitInterrupted = 130;

// The quantities of --param, in the order of the "Save Data" window's options.
inline constexpr const char* kParams[] = {"ia", "is", "iafit", "diadv", "dvdia", "iastored", "isstored"};
inline constexpr int kFirstStoredParam = 5;

// How the instrument is reached: the simulator (with its tube), and the
// devices that stand in for "Com Port N".
struct PortChoice {
  bool simulate = false;
  std::string simTube;  // empty: the simulator's default tube
  std::vector<std::pair<int, std::string>> portOverrides;
  int portNumber = 1;  // a batch run: the port it opens
};

// The arguments of a batch mode.
struct Args {
  std::string kind;  // quicktest: "triode" or "pentode"
  std::string setup;
  std::string device;  // the DEVICE of --port as given
  std::string matrix, list, block, csv, csvFit, plot;
  int param = 0;  // index into kParams
  bool addText = true;
  bool tsv = false;
  bool quiet = false;  // no progress line on a terminal
  // The size of --plot's picture in pixels (--plot-size WxH); texts and marks
  // keep their sizes, the graph's room grows.
  int plotWidth = 551, plotHeight = 361;
  PortChoice port;
  // Tube models: the model (kathrix model's kind, or measure --model), the
  // data file of kathrix model, its output files and the model's name.
  std::string model;                   // "triode", "pentode", "triode-grid", "dempwolf", or empty: no model
  std::string data;                    // the first data file of kathrix model
  std::vector<std::string> dataFiles;  // all of them: families of the same tube
  std::string spice, json, name;
  std::string weighting = "relative";  // --weight: relative, absolute or robust
  bool compare = false;                // --compare: every law fitted and listed side by side
  // The tube library: where it is (a file or a postgresql:// URL), and what a
  // measure or quicktest run keeps there.
  std::string library;
  std::string tube, label;
  int section = 1;
  // kathrix library list|export ID, kathrix match pairs|quads.
  std::string action;   // "list" or "export"; "pairs" or "quads"
  bool recent = false;  // list --recent: the journal's records
  bool repeat = false;  // quicktest --repeat: one tube after another
  long long recordId = 0;
  bool byCurves = false;
  double tolerance = 10;  // % (match)
  // Reports: kathrix report ID... --pdf FILE, kathrix match ... --pdf FILE;
  // Letter paper instead of A4 (--paper letter).
  std::vector<long long> recordIds;
  std::string pdf;
  bool letter = false;
};

struct CommandLine {
  Mode mode = Mode::window;
  bool help = false;    // --help or -h: print the mode's help, do nothing else
  std::string error;    // not empty: the command line is refused, for this reason
  Args batch;           // measure and quicktest
  PortChoice window;    // the windows: --simulate and --port N=DEVICE
  std::string library;  // the windows: --library DB, the library in use
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The DEVICE of a batch run's --port: "sim" or "sim:TUBE", a port number 1..10
// (all digits), or a device path (it has a '/'). False with a reason.
bool ResolveDevice(const std::string& device, PortChoice& choice, std::string& error);

void PrintUsage(Mode mode, std::FILE* out);

}  // namespace kx::batch
