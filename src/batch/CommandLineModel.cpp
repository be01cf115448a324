/*
 * Turns the arguments of the model mode into a ModelArgs and holds that mode's usage text.
 * ParseModel reads the law from the second argument, lets SplitArguments check the rest against
 * kModelOptions, then copies each option into the fit and the other arguments into the list of
 * data files. The first error found ends the parse and is returned as its message. Nothing here
 * opens a file or runs a fit.
 */
#include "batch/CommandLineModel.h"

#include "batch/CommandLineOptions.h"

namespace kx::batch {

// A const at namespace scope is local to its file unless it was declared extern before. The
// header's declaration, included above, is what lets other files link to this one.
const char* const kLawNames = "triode, pentode, triode-grid or dempwolf";

// The caller chooses the stream. The text goes through fputs and not a printf call, so its percent
// signs print as they stand.
void PrintModelUsage(std::FILE* out) {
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

namespace {

using options::Given;
using options::OptionSpec;
using options::Takes;

// Names are matched whole, dashes included, so a shortened option is refused. An option added here
// also needs its own line in ParseModel's loop, otherwise it is accepted and has no effect.
constexpr OptionSpec kModelOptions[] = {{"--spice", Takes::value},
                                        {"--json", Takes::value},
                                        {"--name", Takes::value},
                                        {"--weight", Takes::value},
                                        {"--compare", Takes::nothing}};

}  // namespace

Result<ModelArgs> ParseModel(const std::vector<std::string>& args) {
  ModelArgs a;
  // Checked first because args[1] is read next.
  if (args.size() < 2) return Fail(std::string("model wants ") + kLawNames);
  if (!tubelaw::LawFromName(args[1], a.fit.law))
    return Fail(std::string("model wants ") + kLawNames + ", got \"" + args[1] + "\"");
  // Splitting starts at 2, after the mode's name and the law. The law must therefore stand
  // directly after "model"; an option in its place is reported as a wrong law.
  const Result<options::Split> split = options::SplitArguments(args, 2, kModelOptions);
  if (!split) return Fail(split.error());
  // Starts as the name of the default weighting, so that the one conversion after the loop serves
  // both cases: without --weight the default's name is turned back into the same value, with it
  // the given name is checked.
  std::string weighting = model::WeightingName(a.fit.weighting);
  for (const Given& g : split->given) {
    if (g.name == "--spice") a.fit.spice = g.value;
    if (g.name == "--json") a.fit.json = g.value;
    if (g.name == "--name") a.fit.name = g.value;
    if (g.name == "--weight") weighting = g.value;
    if (g.name == "--compare") a.fit.compare = true;
  }
  if (!model::WeightingFromName(weighting, a.fit.weighting))
    return Fail("--weight wants relative, absolute or robust, got \"" + weighting + "\"");
  if (split->positional.empty()) return Fail("a data file expected");
  a.dataFiles = split->positional;
  return a;
}

}  // namespace kx::batch
