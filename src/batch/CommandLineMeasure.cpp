/*
 * Reads the arguments of the measure mode into a MeasureArgs, or into the message they are refused
 * with, and holds the mode's help text. ParseMeasure offers each option to the reader shared by
 * the instrument runs and then to this mode's own. What --model, --spice and --json say is
 * gathered apart and turned into a fit request once all options are known. The set-up file, the
 * device and the rules that tie options together are checked after that, and the first check to
 * fail supplies the message.
 */
#include "batch/CommandLineMeasure.h"

#include <algorithm>
#include <string_view>

namespace kx::batch {

void PrintMeasureUsage(std::FILE* out) {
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

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

// Names without a branch in readMeasureOption, such as --port and --quiet, are left to the shared
// option code. An option of this mode needs both an entry here and a branch there.
constexpr OptionSpec kMeasureOptions[] = {
    {"--port", Takes::value},    {"--matrix", Takes::value},    {"--list", Takes::value},
    {"--block", Takes::value},   {"--csv", Takes::value},       {"--plot", Takes::value},
    {"--param", Takes::value},   {"--no-text", Takes::nothing}, {"--library", Takes::value},
    {"--tube", Takes::value},    {"--label", Takes::value},     {"--section", Takes::value},
    {"--model", Takes::value},   {"--spice", Takes::value},     {"--json", Takes::value},
    {"--csv-fit", Takes::value}, {"--plot-size", Takes::value}, {"--quiet", Takes::nothing}};

// The picture of --plot-size: large enough to hold the graph's texts, small
// enough to be drawn in memory.
constexpr int kMinPlotSide = 100, kMaxPlotSide = 10000;

// "WIDTHxHEIGHT": two whole numbers of digits joined by an x.
bool parsePlotSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  // Needed before the split: npos + 1 wraps to 0, so both halves of a plain "800" would be the
  // whole text and it would pass as 800x800.
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  // For "800x600" the x is at 3, giving "800" and "600". With nothing behind the x, substr starts
  // exactly at the end and yields an empty view instead of throwing.
  if (!options::ParseDigits(std::string_view(text).substr(0, x), w) ||
      !options::ParseDigits(std::string_view(text).substr(x + 1), h))
    return false;
  // Both limits are included: 100x10000 passes, 99x600 does not.
  if (w < kMinPlotSide || w > kMaxPlotSide || h < kMinPlotSide || h > kMaxPlotSide) return false;
  // Written only once both sides have passed, so a refused text leaves the caller's width and
  // height as they were.
  width = w;
  height = h;
  return true;
}

// What --model, --spice and --json ask of the fit, gathered while the
// options are read; checked once all are.
struct ModelOptions {
  // Kept as typed; an empty law means --model was not given.
  std::string law, spice, json;
};

// One of measure's own options (not those every instrument run takes).
Status readMeasureOption(const Given& g, MeasureArgs& a, ModelOptions& model) {
  // Every option of the run comes through here, the shared ones included, so a name that matches
  // nothing is no error and ends in Ok.
  if (g.name == "--matrix") a.matrix = g.value;
  if (g.name == "--list") a.list = g.value;
  if (g.name == "--block") a.block = g.value;
  if (g.name == "--csv") a.csv = g.value;
  if (g.name == "--csv-fit") a.csvFit = g.value;
  if (g.name == "--plot") a.plot = g.value;
  // The field says whether text lines are written, so the option's presence clears it.
  if (g.name == "--no-text") a.addText = false;
  // The && keeps parsePlotSize from seeing the value of any other option.
  if (g.name == "--plot-size" && !parsePlotSize(g.value, a.plotWidth, a.plotHeight))
    return Fail("--plot-size wants WIDTHxHEIGHT in pixels, each " + std::to_string(kMinPlotSide) + " to " +
                std::to_string(kMaxPlotSide) + ", got \"" + g.value + "\"");
  if (g.name == "--model") model.law = g.value;
  if (g.name == "--spice") model.spice = g.value;
  if (g.name == "--json") model.json = g.value;
  if (g.name == "--param") {
    const auto* p = std::find(std::begin(kParams), std::end(kParams), std::string_view(g.value));
    if (p == std::end(kParams)) return Fail("unknown --param \"" + g.value + "\"");
    // The quantity is kept as its index in kParams. ParseMeasure takes every index from
    // kFirstStoredParam on as a stored curve, so the order of that table matters: a measured
    // quantity added behind that point would be refused for --list and --block.
    a.param = static_cast<int>(p - std::begin(kParams));
  }
  return Status::Ok();
}

// --model LAW, and --spice and --json only with it.
Result<std::optional<ModelFitArgs>> modelOf(const ModelOptions& given) {
  // Three outcomes: a message, an empty optional when no fit is wanted, or a filled one. With
  // --spice and --json both given but no --model, the message names --spice.
  if (given.law.empty()) {
    if (!given.spice.empty() || !given.json.empty())
      return Fail(std::string(given.spice.empty() ? "--json" : "--spice") +
                  " saves a fitted model: it needs --model");
    return std::optional<ModelFitArgs>();
  }
  ModelFitArgs fit;
  // LawFromName sets fit.law and reports whether it knew the name; the file names are added only
  // after that.
  if (!tubelaw::LawFromName(given.law, fit.law))
    return Fail(std::string("--model wants ") + kLawNames + ", got \"" + given.law + "\"");
  fit.spice = given.spice;
  fit.json = given.json;
  return std::optional<ModelFitArgs>(std::move(fit));
}

}  // namespace

Result<MeasureArgs> ParseMeasure(const std::vector<std::string>& args) {
  // Skips just the word "measure", as there is no action word; the set-up file stays among the
  // positional arguments for ReadSetupAndDevice.
  const Result<options::Split> split = options::SplitArguments(args, 1, kMeasureOptions);
  if (!split) return Fail(split.error());
  MeasureArgs a;
  ModelOptions model;
  for (const Given& g : split->given) {
    if (Status shared = options::ReadRunOption(g, a); !shared) return Fail(shared.error());
    if (Status own = readMeasureOption(g, a, model); !own) return Fail(own.error());
  }
  // Has to wait for the end of the loop, because --spice may stand before the --model it depends
  // on.
  Result<std::optional<ModelFitArgs>> fit = modelOf(model);
  if (!fit) return Fail(fit.error());
  // Moving out of the result is why fit, unlike split, is not const.
  a.model = std::move(*fit);
  if (Status run = options::ReadSetupAndDevice(split->positional, a); !run) return Fail(run.error());
  // Asks the split whether the option was given, since the size alone cannot tell: "--plot-size
  // 551x361" equals the default.
  if (split->has("--plot-size") && a.plot.empty()) return Fail("--plot-size needs --plot FILE");
  // --param only matters to the list and block files, so "--param iastored" with neither of them
  // passes, while adding --list FILE gets it refused.
  if (a.param >= kFirstStoredParam && (!a.list.empty() || !a.block.empty())) {
    // Stored curves are kept by the window's "Store" button only.
    return Fail(std::string("--param ") + kParams[a.param] + ": a batch run has no stored curves to write");
  }
  // Comes last, so a mistake in the set-up, plot or fit options is reported before one in the
  // options for keeping the run.
  if (Status keep = options::CheckKeep(*split, a); !keep) return Fail(keep.error());
  return a;
}

}  // namespace kx::batch
