#include "batch/ModelRun.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/FileIO.h"
#include "batch/BatchAdapters.h"
#include "batch/LibraryCommands.h"
#include "batch/OutputChecks.h"
#include "export/DataReader.h"
#include "model/ModelFiles.h"
#include "model/ModelFit.h"

namespace kx::batch {

namespace {

// When the data file was written: the day the family was measured.
std::string FileDate(const std::string& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return model::TodayText();
  return model::DateText(std::chrono::file_clock::to_sys(t));
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

model::ModelKind KindOf(const Args& args) {
  return args.model == "pentode" ? model::ModelKind::Pentode : model::ModelKind::Triode;
}

bool Save(const std::string& path, const std::string& text) {
  if (path.empty()) return true;
  std::string error;
  if (WriteFileAtomically(path, text, error)) return true;
  Report("cannot write \"" + path + "\": " + error);
  return false;
}

// The family could not be fitted: why, and the status that says so.
int NoFit(const Args& args, const std::string& why) {
  Report("no " + args.model + " model fitted: " + why);
  return kExitNoFit;
}

// Fits, prints the parameters and figures on standard output, saves the files.
int FitAndReport(const model::Family& family, const Args& args, const model::ModelSource& source,
                 std::optional<library::FittedModel>* kept = nullptr) {
  const model::FitResult fit = model::FitModel(KindOf(args), family);
  if (!fit.fitted) return NoFit(args, fit.why);
  const auto& names = model::ParameterNames(fit.kind);
  const auto values = model::ParameterVector(fit.kind, fit.params);
  for (std::size_t j = 0; j < names.size(); ++j)
    std::printf("%s\t%s\n", std::string(names[j]).c_str(), model::ExactNumber(values[j]).c_str());
  std::printf("rms_percent\t%s\n", model::ExactNumber(fit.rmsPercent).c_str());
  std::printf("max_percent\t%s\n", model::ExactNumber(fit.maxPercent).c_str());
  std::printf("points\t%d\n", fit.points);
  std::fflush(stdout);
  if (fit.leftOut)
    Report(std::to_string(fit.leftOut) + " points at the compliance limit were left out of the fit");
  if (kept) *kept = library::FittedModel{source.name, model::ParameterLines(fit), fit.rmsPercent};
  const bool saved = Save(args.spice, model::SpiceSubcircuit(fit, source)) &&
                     Save(args.json, model::ParametersJson(fit, source));
  return saved ? kExitOk : kExitUsage;
}

}  // namespace

int RunModel(const Args& args) {
  if (!CheckOutputs(args, false)) return kExitUsage;
  DataReadError error;
  const auto data = ReadMeasuredFile(args.data, error);
  if (!data) {
    Report(args.data + ": " + error.text());
    return kExitUsage;
  }
  if (data->format == MeasuredFormat::MeasMatrix)
    Report(args.data +
           " is a measurement-matrix file: its currents and voltages hold 2 decimals only, "
           "which limits the fit at small currents (a CSV file holds them exactly)");
  std::string why;
  const auto family = model::FamilyFromData(*data, why);
  if (!family) return NoFit(args, why);
  const std::string name = args.name.empty() ? Stem(args.data) : args.name;
  return FitAndReport(*family, args, {name, Stem(args.data), FileDate(args.data)});
}

namespace {
// What the model files say of curves from the simulator.
std::string SimulatedOf(const Args& args) { return args.port.simulate ? SourceOf(args) : std::string(); }
}  // namespace

int FitMeasurement(const AppState& s, const Args& args, std::optional<library::FittedModel>* kept) {
  std::string why;
  const auto family = model::FamilyFromMeasurement(s, why);
  if (!family) return NoFit(args, why);
  return FitAndReport(*family, args, {Stem(args.setup), s.txtTitle, model::TodayText(), SimulatedOf(args)},
                      kept);
}

}  // namespace kx::batch
