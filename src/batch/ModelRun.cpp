/*
 * Turns measured curves into a fitted tube law, either from data files (RunModel) or from the
 * measurement held in the program's state (FitMeasurement). Both build a family and a description
 * of its source, then meet in FitAndReport, which fits, prints name and value lines on standard
 * output, and saves the SPICE and JSON files. Messages and warnings go to standard error. A family
 * that cannot be built and a fit that fails both end in NoFit, so they give the same exit status.
 */
#include "batch/ModelRun.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/FileIO.h"
#include "batch/BatchAdapters.h"
#include "batch/LibraryCommands.h"
#include "batch/OutputChecks.h"
#include "export/DataReader.h"
#include "model/ModelFiles.h"
#include "model/ModelFit.h"
#include "tubelaw/Laws.h"

namespace kx::batch {

namespace {

// When the data file was written: the day the family was measured.
std::string FileDate(const std::string& path) {
  // The error_code form does not throw: a file whose time cannot be read gets today's date instead
  // of ending the run.
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return model::TodayText();
  return model::DateText(std::chrono::file_clock::to_sys(t));
}

// Drops the folder and the last extension: "data/box.1.csv" gives "box.1".
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

model::ModelKind KindOf(const ModelFitArgs& args) { return args.law; }

model::FitOptions OptionsOf(const ModelFitArgs& args) {
  model::FitOptions o;
  o.weighting = args.weighting;
  return o;
}

// The law as the command line names it.
std::string LawOf(const ModelFitArgs& args) { return std::string(tubelaw::LawName(args.law)); }

// Every law's errors on the same family: compare.LAW.FIGURE lines, and on
// standard error why a law could not be fitted.
void PrintComparison(const model::Family& family, const ModelFitArgs& args) {
  // A law that fails is told and skipped, and the others are still compared. Nothing here changes
  // the exit status, which follows the law that was asked for.
  for (const model::FitResult& f : model::FitAllLaws(family, OptionsOf(args))) {
    const std::string law = "compare." + std::string(tubelaw::LawName(f.kind)) + ".";
    if (!f.fitted) {
      Report("compare: no " + std::string(tubelaw::LawName(f.kind)) + " model fitted: " + f.why);
      continue;
    }
    // Puts the law's prefix before the figure's name, so the same figure of two laws can be told
    // apart by its first column.
    const auto line = [&](const std::string& name, double v) {
      std::printf("%s%s\t%s\n", law.c_str(), name.c_str(), model::ExactNumber(v).c_str());
    };
    line("rms_percent", f.rmsPercent);
    line("max_percent", f.maxPercent);
    // Without grid points the grid errors are left out rather than printed as 0, which would read
    // as a perfect fit.
    if (f.gridPoints > 0) {
      line("grid_rms_percent", f.gridRmsPercent);
      line("grid_max_percent", f.gridMaxPercent);
    }
    for (const model::CurveError& c : f.curves)
      line("curve" + std::to_string(c.curve) + "_rms_percent", c.rmsPercent);
    line("doubtful", f.doubtful ? 1 : 0);
  }
}

bool Save(const std::string& path, const std::string& text) {
  // A file not asked for counts as saved, so the chain of saves in FitAndReport goes on to the
  // next one.
  if (path.empty()) return true;
  const Status written = WriteFileAtomically(path, text);
  if (written) return true;
  Report("cannot write \"" + path + "\": " + written.error());
  return false;
}

// The family could not be fitted: why, and the status that says so.
int NoFit(const ModelFitArgs& args, const std::string& why) {
  Report("no " + LawOf(args) + " model fitted: " + why);
  return kExitNoFit;
}

// Fits, prints the parameters and figures on standard output, saves the files.
int FitAndReport(const model::Family& family, const ModelFitArgs& args, const model::ModelSource& source,
                 std::optional<library::FittedModel>* kept = nullptr) {
  // A failed fit returns before anything is printed on standard output, and leaves *kept as the
  // caller had it.
  const model::FitResult fit = model::FitModel(KindOf(args), family, OptionsOf(args));
  if (!fit.fitted) return NoFit(args, fit.why);
  // The names, fit.values and fit.standardErrors run in parallel: index j means the same parameter
  // in the three of them.
  const auto& names = model::ParameterNames(fit.kind);
  for (std::size_t j = 0; j < names.size(); ++j)
    std::printf("%s\t%s\n", std::string(names[j]).c_str(), model::ExactNumber(fit.values[j]).c_str());
  // The standard errors of the fitted parameters; a held one has none, and
  // one the data do not fix is said in the warnings.
  for (std::size_t j = 0; j < names.size(); ++j)
    if (std::isfinite(fit.standardErrors[j]))
      std::printf("%s_se\t%s\n", std::string(names[j]).c_str(),
                  model::ExactNumber(fit.standardErrors[j]).c_str());
  std::printf("rms_percent\t%s\n", model::ExactNumber(fit.rmsPercent).c_str());
  std::printf("max_percent\t%s\n", model::ExactNumber(fit.maxPercent).c_str());
  std::printf("points\t%d\n", fit.points);
  if (fit.gridPoints > 0) {
    std::printf("grid_rms_percent\t%s\n", model::ExactNumber(fit.gridRmsPercent).c_str());
    std::printf("grid_max_percent\t%s\n", model::ExactNumber(fit.gridMaxPercent).c_str());
    std::printf("grid_points\t%d\n", fit.gridPoints);
  }
  for (const std::string& w : fit.warnings) Report("warning: " + w);
  if (args.compare) PrintComparison(family, args);
  // Flushed before the remaining messages, so that the figures come ahead of them where both
  // streams share a terminal.
  std::fflush(stdout);
  if (fit.leftOut)
    Report(std::to_string(fit.leftOut) + " points at the compliance limit were left out of the fit");
  // Filled before the files are saved and before the doubtful check, so a caller can receive a
  // model although the status returned is not kExitOk. Callers must look at the status as well.
  if (kept) *kept = library::FittedModel{source.name, model::ParameterLines(fit), fit.rmsPercent};
  // The && stops at the first failure: when the SPICE file cannot be written, the JSON file is not
  // tried.
  const bool saved = Save(args.spice, model::SpiceSubcircuit(fit, source)) &&
                     Save(args.json, model::ParametersJson(fit, source));
  if (!saved) return kExitUsage;
  // A doubtful fit has been printed and its files saved by now; only the status and the message
  // set it apart. A failed save is reported first, so kExitUsage wins when both happen.
  if (fit.doubtful) {
    Report("the " + LawOf(args) + " model is not to be trusted (see the warnings)");
    return kExitNoFit;
  }
  return kExitOk;
}

}  // namespace

int RunModel(const ModelArgs& args) {
  // The SVG answer is false because a model run has no --plot output, the only option for which it
  // matters.
  if (!CheckOutputs(OutputsOf(args), false)) return kExitUsage;
  // At least one: the command line asks for it.
  const std::vector<std::string> files =
      args.dataFiles.empty() ? std::vector<std::string>{""} : args.dataFiles;
  std::vector<model::Family> families;
  // One unreadable or unusable file ends the run before the fit, so a model never rests on just
  // some of the files named.
  for (const std::string& file : files) {
    DataReadError error;
    const auto data = ReadMeasuredFile(file, error);
    if (!data) {
      Report(file + ": " + error.text());
      return kExitUsage;
    }
    if (data->format == MeasuredFormat::MeasMatrix)
      Report(file +
             " is a measurement-matrix file: its currents and voltages hold 2 decimals only, "
             "which limits the fit at small currents (a CSV file holds them exactly)");
    auto family = model::FamilyFromData(*data);
    if (!family) return NoFit(args.fit, file + ": " + family.error());
    families.push_back(std::move(*family));
  }
  // The first file stands for the whole set: its stem names the model unless a name was given, and
  // the source and date are taken from it even when several families are combined.
  const std::string name = args.fit.name.empty() ? Stem(files.front()) : args.fit.name;
  return FitAndReport(model::Combined(families), args.fit,
                      {name, Stem(files.front()), FileDate(files.front())});
}

namespace {
// What the model files say of curves from the simulator.
std::string SimulatedOf(const MeasureArgs& args) {
  // Empty for a real instrument; otherwise the same "simulated ..." text that a kept record
  // carries.
  return args.port.simulate ? SourceOf(args) : std::string();
}
}  // namespace

int FitMeasurement(const AppState& s, const MeasureArgs& args, std::optional<library::FittedModel>* kept) {
  // Without model options a default ModelFitArgs is used, so the fit still has a law and a
  // weighting to work with.
  const ModelFitArgs fit = args.model.value_or(ModelFitArgs{});
  const auto family = model::FamilyFromMeasurement(s);
  if (!family) return NoFit(fit, family.error());
  return FitAndReport(*family, fit, {Stem(args.setup), s.txtTitle, model::TodayText(), SimulatedOf(args)},
                      kept);
}

}  // namespace kx::batch
