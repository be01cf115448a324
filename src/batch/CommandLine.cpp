/*
 * Turns the words after the program's name into a CommandLine: a mode with its settings, a wish
 * for help, or an error text. ParseCommandLine picks the mode from the first word and passes the
 * whole list to the parser for that mode. Each parser has splitArguments sort the words into
 * options and positional arguments against a table of known options, then copies the values into
 * fields and checks them against one another. A refusal leaves a text in the error field and may
 * leave the other fields half filled, so the error has to be looked at before they are used. File
 * names, libraries and ports are only recorded here, not opened. ResolveDevice and PrintUsage
 * stand apart: the first turns a device text into a port choice, the second writes a mode's help.
 */
#include "batch/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "instrument/PortNames.h"
#include "sim/SimPort.h"
#include "sim/TubeModel.h"
#include "tubelaw/Laws.h"

namespace kx::batch {

namespace {

// The help texts are plain literals kept apart from the option tables below, and nothing ties the
// two together: an option added to a table, a changed default or a new limit has to be written
// into the text by hand, here and in the mode's own help.
void usageWindow(std::FILE* out) {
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

// The names listed under --param are those parseBatch looks up in kParams, and the exit statuses
// are what scripts test for, so both have to change together with the code that produces them.
void usageMeasure(std::FILE* out) {
  std::fputs(
      "usage: kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                       [--csv FILE] [--csv-fit FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "                       [--plot-size WxH] [--model LAW [--spice FILE] [--json FILE]]\n"
      "                       [--quiet]\n"
      "                       [--tube TYPE --label LABEL [--section N] [--library DB]]\n"
      "  Loads the set-up file (the calibration file Kathrix_3d10.cal of the current directory is\n"
      "  read, or created when missing), checks the supply, ramps the heater up (ten one-second\n"
      "  steps), measures the family of curves and writes the files asked for; then switches the\n"
      "  heater off and closes the port (also after Ctrl-C or SIGTERM, which end the run as\n"
      "  \"Abort !\" would). Every message of the windows goes to standard error, one line each;\n"
      "  questions are answered Yes.\n"
      "  DEVICE     a port number 1..10 (mapped as the windows map it, KATHRIX_PORT<N> included),\n"
      "             a device path, or sim / sim:TUBE for the simulated instrument (sim:TUBE+Vg:\n"
      "             the tube wired for the \"+Vg mode\", the grid on the screen output)\n"
      "  --matrix   the measurement matrix file (\"Save Measurement Matrix\")\n"
      "  --list     one quantity as a list (\"Save as List\"); --block as a block (\"Save as Block\")\n"
      "  --csv      every measured point as comma-separated values\n"
      "  --csv-fit  the fitted Ia, dIa/dV and dV/dIa of every curve as comma-separated values at full\n"
      "             precision (the set-up's fit degree over the graph's X range)\n"
      "  --param    the quantity of --list/--block: ia (default), is, iafit, diadv, dvdia, iastored,\n"
      "             isstored; the fitted ones need a set-up whose graph shows fitted curves, and a\n"
      "             batch run has no stored curves\n"
      "  --no-text  list and block files without their text lines (\"Add Text\" unchecked)\n"
      "  --plot     the graph as the set-up's graph settings draw it, as a bitmap (.bmp or no\n"
      "             extension), .png, .svg or .jpg file; any other extension is refused\n"
      "  --plot-size WxH  the picture's size in pixels (default 551x361); texts and marks keep\n"
      "             their sizes, the graph gets the room\n"
      "  --quiet    no progress line (heater ramp, point n of N, time left) on a terminal\n"
      "  --model    fits the tube model to the family measured and prints it as kathrix model does;\n"
      "             --spice and --json save it (see kathrix model --help)\n"
      "  --tube TYPE --label LABEL  keep the run in the library in use (--library DB, a file path\n"
      "             or a postgresql:// URL; else KATHRIX_LIBRARY, else the data folder's), as a\n"
      "             record of tube type TYPE labelled LABEL, of section\n"
      "             --section N (1, or 2 for a double triode's second section; default 1). The\n"
      "             library is opened before anything is measured; only a run that ends normally\n"
      "             is kept\n"
      "Output files are checked before anything is measured; each is written whole or not at all.\n"
      "Exit status: 0 run ended normally; 1 link fault (after its messages; the files asked for\n"
      "hold the points measured before it, none when there are none); 2 bad arguments,\n"
      "unreadable or refused set-up file, or an output file that cannot be written; 130 interrupted\n"
      "(Ctrl-C, SIGTERM or SIGHUP; the files asked for hold what was measured, and none is\n"
      "written when the run had not begun); 3 the run ended normally but --model found no fit;\n"
      "4 the run ended normally and its files were written, but the library did not keep it.\n",
      out);
}

// Written with fputs rather than a printf call, as the other help texts are: the text holds
// percent signs, as in "within 10 %", which a format string would read as conversions.
void usageQuicktest(std::FILE* out) {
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

void usageLibrary(std::FILE* out) {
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

// Two figures here mirror code elsewhere: the tolerance default is the initial value of the
// tolerance field, and the words of --by and --paper are compared literally in parseLibrary and
// parsePaper.
void usageMatch(std::FILE* out) {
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

void usageReport(std::FILE* out) {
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

// The law names in this text repeat those of kLawNames, while the names really accepted are
// decided by tubelaw::LawFromName. A new law needs all three.
void usageModel(std::FILE* out) {
  std::fputs(
      "usage: kathrix model LAW DATA... [--weight relative|absolute|robust] [--compare]\n"
      "                     [--spice FILE] [--json FILE] [--name NAME]\n"
      "  Fits a tube law to measured families of one tube. LAW: triode or pentode (Koren's),\n"
      "  triode-grid (Koren's triode with grid current) or dempwolf (the Dempwolf-Zoelzer triode,\n"
      "  G C mu gamma with the grid current Gg Cg xi Ig0). The grid current is fitted from \"+Vg\n"
      "  mode\" families (their CSV files say so). DATA: measurement-matrix files (.kxd) or CSV\n"
      "  files written by Kathrix; a matrix file holds every value to 2 decimals only, which\n"
      "  limits the fit at small currents (said on standard error). Prints one line per\n"
      "  parameter, its name, a tab and its value; then NAME_se and the standard error of each\n"
      "  fitted parameter; rms_percent and max_percent (the anode current's error in % of the\n"
      "  largest current) and points; with grid current also grid_rms_percent, grid_max_percent\n"
      "  and grid_points. Warnings (a parameter on its bound, a correlation above 0.99, an error\n"
      "  above 10 %) go to standard error.\n"
      "  --weight   how the points' errors count: relative to each current (default), absolute\n"
      "             (amperes), or robust (relative with a loss that wild points do not move)\n"
      "  --compare  also fits every law to the same families and prints compare.LAW.rms_percent,\n"
      "             .max_percent, the grid's, .curveN_rms_percent and .doubtful (1 or 0) for each\n"
      "  --spice    the model as a SPICE subcircuit (ngspice and LTspice): triode pins anode grid\n"
      "             cathode, pentode pins anode screen grid cathode; capacitances as parameters\n"
      "  --json     parameters, standard errors, correlations, warnings and errors per curve\n"
      "  --name     the subcircuit's name (default: the first data file's name without extension)\n"
      "Exit status: 0 fitted; 2 bad arguments, an unreadable or damaged data file (its line is\n"
      "named) or an output file that cannot be written; 3 no fit (too few points, not converged,\n"
      "or a family the model cannot describe; the reason is on standard error), or a fit not to\n"
      "be trusted (a parameter on its bound, or an error above 10 %; the files are still written).\n",
      out);
}

// Tells splitArguments whether the word after an option belongs to it. With optionalValue the next
// word is never taken: "--simulate 12AX7" leaves 12AX7 as a positional argument, which the window
// mode refuses, while "--simulate=12AX7" names the tube.
enum class Takes { nothing, value, optionalValue };  // optionalValue: only as --name=VALUE

// One row of a mode's option table. The name includes its dashes and is a view of a string
// literal, so it stays valid for the whole run, and Given can keep a view of it without copying.
struct OptionSpec {
  std::string_view name;
  Takes takes;
};

// parseWindow tells these options apart by name and treats whatever is neither --simulate nor
// --library as --port, so a further row here also needs its own branch there.
constexpr OptionSpec kWindowOptions[] = {
    {"--simulate", Takes::optionalValue}, {"--port", Takes::value}, {"--library", Takes::value}};
// Rows are found by comparing the full name, so their order is free and --csv is not confused with
// --csv-fit. A row alone only makes an option acceptable: without a line in parseBatch that copies
// its value, the option would be taken and have no effect.
constexpr OptionSpec kMeasureOptions[] = {
    {"--port", Takes::value},    {"--matrix", Takes::value},    {"--list", Takes::value},
    {"--block", Takes::value},   {"--csv", Takes::value},       {"--plot", Takes::value},
    {"--param", Takes::value},   {"--no-text", Takes::nothing}, {"--library", Takes::value},
    {"--tube", Takes::value},    {"--label", Takes::value},     {"--section", Takes::value},
    {"--model", Takes::value},   {"--spice", Takes::value},     {"--json", Takes::value},
    {"--csv-fit", Takes::value}, {"--plot-size", Takes::value}, {"--quiet", Takes::nothing}};
// Quick tests share parseBatch's copying loop with measure. An option missing from this table,
// such as --plot, is refused in splitArguments, so for a quick test the fields of those options
// keep their initial values and the later checks on them do not fire.
constexpr OptionSpec kQuicktestOptions[] = {{"--port", Takes::value},    {"--tsv", Takes::nothing},
                                            {"--library", Takes::value}, {"--tube", Takes::value},
                                            {"--label", Takes::value},   {"--section", Takes::value},
                                            {"--quiet", Takes::nothing}, {"--repeat", Takes::nothing}};
// The measure mode takes --spice and --json too, but there they depend on --model; here the law is
// the word after "model" and is required, so no such check is needed.
constexpr OptionSpec kModelOptions[] = {{"--spice", Takes::value},
                                        {"--json", Takes::value},
                                        {"--name", Takes::value},
                                        {"--weight", Takes::value},
                                        {"--compare", Takes::nothing}};
// The picture of --plot-size: large enough to hold the graph's texts, small
// enough to be drawn in memory.
constexpr int kMinPlotSide = 100, kMaxPlotSide = 10000;
// One table serves both list and export. Options that make no sense for export, --tube and
// --recent, therefore pass splitArguments and are refused by parseLibrary once the action is
// known.
constexpr OptionSpec kLibraryOptions[] = {{"--library", Takes::value},
                                          {"--tube", Takes::value},
                                          {"--csv", Takes::value},
                                          {"--matrix", Takes::value},
                                          {"--recent", Takes::nothing}};
constexpr OptionSpec kMatchOptions[] = {{"--library", Takes::value}, {"--tube", Takes::value},
                                        {"--by", Takes::value},      {"--tolerance", Takes::value},
                                        {"--pdf", Takes::value},     {"--paper", Takes::value}};
// Record ids are positional arguments rather than an option, which is how several of them can be
// given while each option may appear only once.
constexpr OptionSpec kReportOptions[] = {
    {"--library", Takes::value}, {"--pdf", Takes::value}, {"--paper", Takes::value}};

// An option as it was met on the command line. The name is a view of the table's literal, not of
// the argument; the value is a copy, empty only for an option given without one.
struct Given {
  std::string_view name;
  std::string value;
};

// Only the two exact spellings count as help: "--help=x" goes on to splitArguments, which refuses
// it as an unknown option.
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
  // The index also moves inside the body, past the value of an option that takes the next word, so
  // a value is not looked at again as an argument of its own.
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the window mode skips these. In a batch mode, which needs no Qt, "-platform" goes on to
    // the table and is refused as unknown.
    if (window && isQtOption(a)) {
      ++i;  // and its value
      continue;
    }
    // A lone "-" and an empty word count as positional arguments. Anything longer that starts with
    // a dash is taken for an option, so a file whose name begins with a dash has to be given with
    // a path, as in "./-run.kxs".
    if (a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    // The first equals sign splits name from value, later ones belong to the value:
    // "--port=3=/dev/ttyS0" gives the name "--port" and the value "3=/dev/ttyS0". Without an
    // equals sign eq is npos, and substr(0, npos) is the whole word. Words with a single dash are
    // not split.
    const std::size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string_view name = std::string_view(a).substr(0, eq);
    // An exact comparison, so shortened names such as "--sim" are not accepted.
    const auto* spec =
        std::find_if(std::begin(specs), std::end(specs), [&](const OptionSpec& s) { return s.name == name; });
    if (spec == std::end(specs)) {
      error = "unknown option \"" + a + "\"";
      return false;
    }
    // The name is taken from the table row and not from the word, so that it does not depend on
    // how long the argument list lives and holds no "=VALUE" part.
    Given g{spec->name, {}};
    const std::string shown(spec->name);
    if (eq != std::string::npos) {
      if (spec->takes == Takes::nothing) {
        error = shown + " takes no value";
        return false;
      }
      g.value = a.substr(eq + 1);
      // Empty values are refused here and in the branch for a separate word below. The parsers
      // rely on that: an empty string in a field such as tube, plot or library means that the
      // option was not given.
      if (g.value.empty()) {
        error = shown + " needs a value";
        return false;
      }
    } else if (spec->takes == Takes::value) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = shown + " needs a value";
        return false;
      }
      // Takes the next word whatever it is and steps over it. The check below then turns away
      // words that start with two dashes, while a single dash passes: "--tolerance -5" gets
      // through here and is refused by the range check in parseLibrary.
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
    // Compares with the options accepted so far. For the window's --port the port numbers decide:
    // "--port 1=a --port 2=b" is fine, "--port 1=a --port 1=b" is not.
    for (const Given& earlier : given) {
      if (earlier.name != g.name) continue;
      if (!perPort) {
        error = shown + " is given twice";
        return false;
      }
      const auto a1 = ParsePortOverride(earlier.value);
      const auto a2 = ParsePortOverride(g.value);
      // A value that does not parse as N=DEVICE cannot be compared and is let through here;
      // parseWindow parses it once more and reports what is wrong with it.
      if (a1 && a2 && a1->first == a2->first) {
        error = "--port " + std::to_string(a1->first) + "=DEVICE is given twice";
        return false;
      }
    }
    given.push_back(std::move(g));
  }
  return true;
}

// Compares with the characters '0' to '9' directly instead of calling isdigit, which depends on
// the locale and must not be given a negative char. Empty text is not a number.
bool isAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number of digits only, no sign, no blank; false for
// anything else and for a number too large for an int.
bool parseDigits(std::string_view text, int& out) {
  // The digits are checked first because from_chars alone would accept a leading minus sign.
  if (!isAllDigits(text)) return false;
  // A number beyond the range of int, such as 99999999999, gives ec an out-of-range error and
  // leaves out unchanged, so callers start from an initialised variable and look at the result.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// --section: 1, or 2 for the second section of a double triode.
bool parseSection(const std::string& value, int& section, std::string& error) {
  // The section is written before its range is checked, so after a refusal the field may hold a
  // number such as 3; the caller has to stop on false.
  if (!parseDigits(value, section) || section < 1 || section > 2) {
    error = "--section wants 1 or 2, got \"" + value + "\"";
    return false;
  }
  return true;
}

// Keeping a run needs what the record is: --tube and --label together (into
// --library DB, else the library in use); --library and --section only with
// them.
void checkKeep(const std::vector<Given>& given, const Args& a, std::string& error) {
  // Looks through the options given rather than at the section field, because the field has a
  // default of 1 and would look the same with "--section 1" and without the option.
  const bool section =
      std::any_of(given.begin(), given.end(), [](const Given& g) { return g.name == "--section"; });
  // True when exactly one of the two is missing. Once this has passed, both are given or neither
  // is, so the next test needs to look at the tube only.
  if (a.tube.empty() != a.label.empty()) {
    error = "--tube TYPE and --label LABEL go together: they name the record the run keeps";
  } else if (a.tube.empty() && (!a.library.empty() || section)) {
    error = "--library and --section belong to --tube TYPE --label LABEL, the record the run keeps";
  }
}

// "WIDTHxHEIGHT": two whole numbers of digits joined by an x.
bool parsePlotSize(const std::string& text, int& width, int& height) {
  // Splits at the first x of either case. "800x600" gives 800 and 600; "800x600x2" leaves "600x2"
  // for the height, which is not all digits, and "x600" leaves an empty width, so both are
  // refused.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!parseDigits(std::string_view(text).substr(0, x), w) ||
      !parseDigits(std::string_view(text).substr(x + 1), h))
    return false;
  if (w < kMinPlotSide || w > kMaxPlotSide || h < kMinPlotSide || h > kMaxPlotSide) return false;
  // The results are written only after every check, so a refused text leaves the caller's size as
  // it was.
  width = w;
  height = h;
  return true;
}

// A guess from the spelling alone; whether the device exists is not looked at. Elsewhere than on
// Windows a slash is required, so a bare "ttyS0" is refused and has to be given as "/dev/ttyS0".
// On Windows a backslash or a leading "COM" in capitals is enough as well.
bool isDevicePath(std::string_view device) {
#ifdef _WIN32
  if (device.find('\\') != std::string_view::npos || device.rfind("COM", 0) == 0) return true;
#endif
  return device.find('/') != std::string_view::npos;
}

// Parsing starts at index 0, since the window mode has no mode word in front. For the same reason
// a mistyped mode word such as "mesure" ends up here as a positional argument and is reported as
// an unknown argument.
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
      // Plain --simulate leaves simTube untouched, so its initial value decides which tube is
      // simulated.
      if (!g.value.empty()) {
        // A misspelt tube must not quietly simulate another one.
        const auto tube = sim::FindTube(g.value);
        if (!tube) {
          cl.error = "unknown simulated tube \"" + g.value + "\" (known: " + sim::KnownTubeNames() + ")";
          return;
        }
        // Stores the name of the tube that was found rather than the text typed, so later code
        // sees one spelling.
        cl.window.simTube = tube->name;
      }
    } else if (g.name == "--library") {
      cl.library = g.value;
    } else {
      // The name override is legal for a variable: the word has a special meaning only in member
      // function declarations. The result holds either the pair of port number and device or the
      // text of the error.
      auto override = ParsePortOverride(g.value);
      if (!override) {
        cl.error = override.error();
        return;
      }
      cl.window.portOverrides.push_back(std::move(*override));
    }
  }
}

bool isModelKind(const std::string& kind) { return kind == "triode" || kind == "pentode"; }

// Only the answer matters; the law itself is dropped, and the name is kept as text in the model
// field.
bool isLawName(const std::string& name) {
  tubelaw::Law law;
  return tubelaw::LawFromName(name, law);
}
// Shared by the error messages of "kathrix model" and of measure's --model, so that both name the
// same laws.
constexpr const char* kLawNames = "triode, pentode, triode-grid or dempwolf";

// The law has to stand directly after "model". In "model --spice out.cir triode run.csv" the word
// "--spice" is taken for the law and refused; options may be mixed freely with the data files
// after it.
void parseModel(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  if (args.size() < 2 || !isLawName(args[1])) {
    // The two causes get different messages because with fewer than two words there is no args[1]
    // to quote.
    cl.error = args.size() < 2 ? std::string("model wants ") + kLawNames
                               : std::string("model wants ") + kLawNames + ", got \"" + args[1] + "\"";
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
    if (g.name == "--weight") a.weighting = g.value;
    if (g.name == "--compare") a.compare = true;
  }
  // Tests the field and not the option, so the initial value that stands there without --weight
  // has to be one of these three words as well.
  if (a.weighting != "relative" && a.weighting != "absolute" && a.weighting != "robust") {
    cl.error = "--weight wants relative, absolute or robust, got \"" + a.weighting + "\"";
    return;
  }
  if (positional.empty()) {
    cl.error = "a data file expected";
    return;
  }
  // The first file is also kept by itself, next to the full list, which holds the files in the
  // order given.
  a.data = positional.front();
  a.dataFiles = positional;
}

// Parses measure and quicktest, and passes model on. The value of each option is copied first and
// the combinations are checked after the loop, so the order of options on the command line does
// not matter to those checks.
void parseBatch(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  // Index of the first word after the mode word. For quicktest the word at 1 is the kind of tube,
  // so its options start at 2 and cannot stand before the kind.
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
    if (!isModelKind(a.kind)) {
      cl.error = "quicktest wants triode or pentode, got \"" + a.kind + "\"";
      return;
    }
    first = 2;
  }
  std::vector<Given> given;
  std::vector<std::string> positional;
  // Two calls instead of a chosen table, because splitArguments is a template over the table's
  // length and the two arrays have different types.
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
    if (g.name == "--csv-fit") a.csvFit = g.value;
    if (g.name == "--plot") a.plot = g.value;
    if (g.name == "--no-text") a.addText = false;
    if (g.name == "--tsv") a.tsv = true;
    if (g.name == "--repeat") a.repeat = true;
    if (g.name == "--quiet") a.quiet = true;
    // The size is parsed inside the condition: a good value fills width and height and falls
    // through, a bad one ends the parsing.
    if (g.name == "--plot-size" && !parsePlotSize(g.value, a.plotWidth, a.plotHeight)) {
      cl.error = "--plot-size wants WIDTHxHEIGHT in pixels, each " + std::to_string(kMinPlotSide) + " to " +
                 std::to_string(kMaxPlotSide) + ", got \"" + g.value + "\"";
      return;
    }
    if (g.name == "--model") a.model = g.value;
    if (g.name == "--spice") a.spice = g.value;
    if (g.name == "--json") a.json = g.value;
    if (g.name == "--library") a.library = g.value;
    if (g.name == "--tube") a.tube = g.value;
    if (g.name == "--label") a.label = g.value;
    if (g.name == "--section" && !parseSection(g.value, a.section, cl.error)) return;
    if (g.name == "--param") {
      const auto* p = std::find(std::begin(kParams), std::end(kParams), std::string_view(g.value));
      if (p == std::end(kParams)) {
        cl.error = "unknown --param \"" + g.value + "\"";
        return;
      }
      // The field holds the position in kParams, not the name, so the order of that table carries
      // meaning; the check for stored quantities further down depends on it.
      a.param = static_cast<int>(p - std::begin(kParams));
    }
  }
  if (!a.model.empty() && !isLawName(a.model)) {
    cl.error = std::string("--model wants ") + kLawNames + ", got \"" + a.model + "\"";
    return;
  }
  // For quicktest this cannot fire, since its table has none of the three options. When both files
  // are asked for without a law, the message names --spice.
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
  // Fills a.port from the device text, or puts its own message into the error field. The device
  // has been checked for being present just above, so the message for a missing option differs
  // from that for a bad one.
  if (!ResolveDevice(a.device, a.port, cl.error)) return;
  // Width and height have defaults, so their values cannot show whether --plot-size was given; the
  // list of options can.
  const bool sized =
      std::any_of(given.begin(), given.end(), [](const Given& g) { return g.name == "--plot-size"; });
  if (sized && a.plot.empty()) {
    cl.error = "--plot-size needs --plot FILE";
    return;
  }
  // The stored quantities stand at the end of kParams, from kFirstStoredParam on, so one
  // comparison covers them. They are refused only when a list or block file would have to hold
  // them.
  if (a.param >= kFirstStoredParam && (!a.list.empty() || !a.block.empty())) {
    // Stored curves are kept by the window's "Store" button only.
    cl.error = std::string("--param ") + kParams[a.param] + ": a batch run has no stored curves to write";
    return;
  }
  // Has to come before checkKeep, which wants --tube and --label together: a box of tubes needs
  // the type only, and "--repeat --tube 12AX7" would be refused there for want of a label.
  if (a.repeat) {
    // A box of tubes of one type: the labels come as the tubes do, the
    // first from --label when given.
    if (a.tube.empty()) cl.error = "--repeat wants --tube TYPE, the type of the tubes in the box";
    return;
  }
  checkKeep(given, a, cl.error);
}

bool parsePaper(const std::string& value, Args& a, std::string& error) {
  if (value != "a4" && value != "letter") {
    error = "--paper wants a4 or letter, got \"" + value + "\"";
    return false;
  }
  a.letter = value == "letter";
  return true;
}

// kathrix library list|export ID ..., kathrix match pairs|quads ...
void parseLibrary(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  // The two modes have the same form, an action word followed by options, and differ in the table,
  // the allowed actions and the checks at the end. Fields of options that the mode's table lacks
  // keep their initial values.
  const bool match = cl.mode == Mode::match;
  const char* const actions = match ? "pairs or quads" : "list or export";
  if (args.size() < 2) {
    // args.front() is the mode word itself, so the message starts with "library" or "match"
    // without a separate text for each.
    cl.error = std::string(args.front()) + " wants " + actions;
    return;
  }
  a.action = args[1];
  if (match ? a.action != "pairs" && a.action != "quads" : a.action != "list" && a.action != "export") {
    cl.error = args.front() + " wants " + actions + ", got \"" + a.action + "\"";
    return;
  }
  std::vector<Given> given;
  std::vector<std::string> positional;
  const bool ok = match ? splitArguments(args, 2, kMatchOptions, false, given, positional, cl.error)
                        : splitArguments(args, 2, kLibraryOptions, false, given, positional, cl.error);
  if (!ok) return;
  for (const Given& g : given) {
    if (g.name == "--library") a.library = g.value;
    if (g.name == "--tube") a.tube = g.value;
    if (g.name == "--csv") a.csv = g.value;
    if (g.name == "--matrix") a.matrix = g.value;
    if (g.name == "--pdf") a.pdf = g.value;
    if (g.name == "--paper" && !parsePaper(g.value, a, cl.error)) return;
    if (g.name == "--recent") a.recent = true;
    if (g.name == "--by") {
      if (g.value != "quicktest" && g.value != "curves") {
        cl.error = "--by wants quicktest or curves, got \"" + g.value + "\"";
        return;
      }
      a.byCurves = g.value == "curves";
    }
    if (g.name == "--tolerance") {
      const char* end = g.value.data() + g.value.size();
      // from_chars uses a point as the decimal sign whatever the locale is. Stopping before the
      // end refuses trailing text: "5%" is read as 5 and stops at the percent sign, "2,5" stops at
      // the comma.
      const auto [stop, ec] = std::from_chars(g.value.data(), end, a.tolerance);
      // Written as a negated comparison because from_chars also reads "nan", for which every
      // comparison is false: "tolerance < 0" would let it pass. The upper limit turns away "inf"
      // as well.
      if (ec != std::errc() || stop != end || !(a.tolerance >= 0) || a.tolerance > 1e6) {
        cl.error = "--tolerance wants a percentage of 0 or more, got \"" + g.value + "\"";
        return;
      }
    }
  }
  const bool exporting = a.action == "export";
  // Export takes exactly one word, the record id; list and match take none. When the count is
  // wrong for those, at least one word is there, so front() is valid in the message.
  if (positional.size() != (exporting ? 1u : 0u)) {
    cl.error =
        exporting ? "library export wants one record id" : "unknown argument \"" + positional.front() + "\"";
    return;
  }
  if (exporting) {
    int id = 0;
    // Ids count from 1, so "0" is refused; "-3" does not get this far, as splitArguments takes it
    // for an unknown option.
    if (!parseDigits(positional.front(), id) || id < 1) {
      cl.error = "the record id \"" + positional.front() + "\" is not a whole number from 1";
      return;
    }
    a.recordId = id;
    // An export without a file to write would do nothing, so at least one of the two is required;
    // both together are fine.
    if (a.csv.empty() && a.matrix.empty()) {
      cl.error = "library export wants --csv FILE or --matrix FILE";
      return;
    }
    if (!a.tube.empty()) {
      cl.error = "library export takes no --tube";
      return;
    }
    if (a.recent) {
      cl.error = "library export takes no --recent";
      return;
    }
  }
  if (match && a.tube.empty()) cl.error = "match wants --tube TYPE";
  if (match && a.letter && a.pdf.empty()) cl.error = "--paper belongs to --pdf FILE";
}

// kathrix report ID... --library DB --pdf FILE [--paper a4|letter]
void parseReport(const std::vector<std::string>& args, CommandLine& cl) {
  Args& a = cl.batch;
  std::vector<Given> given;
  std::vector<std::string> positional;
  if (!splitArguments(args, 1, kReportOptions, false, given, positional, cl.error)) return;
  for (const Given& g : given) {
    if (g.name == "--library") a.library = g.value;
    if (g.name == "--pdf") a.pdf = g.value;
    if (g.name == "--paper" && !parsePaper(g.value, a, cl.error)) return;
  }
  if (positional.empty()) {
    cl.error = "report wants at least one record id";
    return;
  }
  // The ids are kept in the order given, and a repeated id is kept twice. The first bad one ends
  // the parsing, with the earlier ones already in the list.
  for (const std::string& p : positional) {
    int id = 0;
    if (!parseDigits(p, id) || id < 1) {
      cl.error = "the record id \"" + p + "\" is not a whole number from 1";
      return;
    }
    a.recordIds.push_back(id);
  }
  if (a.library.empty()) {
    cl.error = "--library DB is required";
  } else if (a.pdf.empty()) {
    cl.error = "report wants --pdf FILE";
  }
}

}  // namespace

// The list must not contain the program's name: the mode word is looked for at the front. Does no
// output itself; the caller acts on help, then error, then mode.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // Only the first word can select a batch mode. In "--library tubes.sqlite measure run.kxs" the
  // mode stays at its default, and "measure" is later refused by parseWindow as an unknown
  // argument.
  if (!args.empty() && args.front() == "measure") cl.mode = Mode::measure;
  if (!args.empty() && args.front() == "quicktest") cl.mode = Mode::quicktest;
  if (!args.empty() && args.front() == "model") cl.mode = Mode::model;
  if (!args.empty() && args.front() == "library") cl.mode = Mode::library;
  if (!args.empty() && args.front() == "match") cl.mode = Mode::match;
  if (!args.empty() && args.front() == "report") cl.mode = Mode::report;
  // Help wins over everything else on the line.
  const std::size_t first = cl.mode == Mode::window ? 0 : 1;
  // Runs before any parsing, so "measure --help" works without a set-up file or a port. The scan
  // does not know which words are values: "--matrix --help" asks for help too.
  for (std::size_t i = first; i < args.size(); ++i) {
    // Steps over the value of a Qt option just as splitArguments does, so that a value which
    // happens to be "-h" is not taken for a request for help.
    if (cl.mode == Mode::window && isQtOption(args[i])) {
      ++i;
    } else if (isHelp(args[i])) {
      cl.help = true;
      return cl;
    }
  }
  if (cl.mode == Mode::window) {
    parseWindow(args, cl);
  } else if (cl.mode == Mode::library || cl.mode == Mode::match) {
    parseLibrary(args, cl);
  } else if (cl.mode == Mode::report) {
    parseReport(args, cl);
  } else {
    parseBatch(args, cl);
  }
  return cl;
}

// The forms are tried in a fixed order: simulator, then digits, then a device path. On false,
// error holds the reason, and choice may already have been changed, so it is not to be used.
bool ResolveDevice(const std::string& device, PortChoice& choice, std::string& error) {
  if (device == "sim" || device.rfind("sim:", 0) == 0) {
    choice.simulate = true;
    if (device == "sim:") {
      error = "sim: names no tube: give sim, or sim:TUBE with one of " + sim::KnownTubeNames();
      return false;
    }
    // "sim" has three characters and "sim:" was refused above, so a longer text has a tube name
    // from position 4 on. Plain "sim" leaves simTube at its initial value.
    if (device.size() > 4) {
      // A misspelt tube must not quietly measure another one.
      const sim::SimTubeChoice named = sim::ParseSimTube(device.substr(4));
      const auto tube = sim::FindTube(named.tube);
      if (!tube) {
        error = "unknown simulated tube \"" + device.substr(4) + "\" (known: " + sim::KnownTubeNames() + ")";
        return false;
      }
      // Puts the wiring back behind the name as found: "sim:12AX7+Vg" is split into the tube 12AX7
      // and the positive-grid wiring, then stored as "12AX7+Vg".
      choice.simTube = tube->name + (named.wiring == sim::Wiring::PositiveGrid ? "+Vg" : "");
    }
    choice.portNumber = 1;
    return true;
  }
  // Digits alone mean a port number and nothing else, so a number out of range, or one too large
  // for an int, is an error here and does not go on to be tried as a device path.
  if (isAllDigits(device)) {
    int n = 0;
    if (!parseDigits(device, n) || !IsPortNumber(n)) {
      error = "port number " + device + " is outside " + PortRangeText();
      return false;
    }
    choice.portNumber = n;
    return true;
  }
  if (!isDevicePath(device)) {
    error =
        "--port wants a port number " + PortRangeText() + ", a device path or sim, got \"" + device + "\"";
    return false;
  }
  // A path is turned into a mapping of the first port number to that device, and that number is
  // then chosen, so later code can work with port numbers only. For "/dev/ttyS0" the choice
  // becomes kFirstPort with an override naming that path.
  choice.portOverrides.emplace_back(kFirstPort, device);
  choice.portNumber = kFirstPort;
  return true;
}

// The stream is the caller's choice, so the same text can go to standard output when help was
// asked for and to standard error after bad arguments. The switch has no default branch, which
// lets a compiler warn when a new mode lacks its text.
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
    case Mode::library:
      usageLibrary(out);
      break;
    case Mode::match:
      usageMatch(out);
      break;
    case Mode::report:
      usageReport(out);
      break;
  }
}

}  // namespace kx::batch
