/*
 * Runs the model window: it turns the measurement into a Family, fits it with the chosen law, and
 * hands the results to the panel's texts, the graph and the model files. No FitResult is kept
 * between actions. FitModelToCurves leaves a fingerprint in fittedFamily, and later actions that
 * need the fit go through SameFit, which makes it again if law, weighting and points still give
 * that fingerprint. A fingerprint of 0 stands for no fit, so a fit has to come before drawing or
 * saving.
 */
#include "model/ModelActions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "app/Result.h"
#include "graph/PlotRenderer.h"
#include "model/ModelFiles.h"

namespace kx::model {

namespace {

constexpr int kBetweenPoints = 5;  // steps from one measured point to the next

// The panel holds a plain index; the clamp turns one out of range into the nearest law.
ModelKind KindOf(const ModelPanel& m) {
  return tubelaw::kLaws[static_cast<std::size_t>(
      std::clamp(m.optLaw, 0, static_cast<int>(tubelaw::kLaws.size()) - 1))];
}

Weighting WeightingOf(const ModelPanel& m) {
  return kWeightings[std::clamp(m.cboWeighting, 0, static_cast<int>(std::size(kWeightings)) - 1)];
}

FitOptions OptionsOf(const ModelPanel& m) { return {WeightingOf(m)}; }

// FNV-1a over what the fit was made of.
std::uint64_t Fingerprint(ModelKind kind, Weighting weighting, const Family& f) {
  // Whatever changes the fit has to be mixed in here, or SameFit would accept an outdated one.
  // Values go in by their exact bits and in order, so a tiny change in one voltage, or two points
  // swapped, counts as a change.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<double>(kind) + 1);
  mix(static_cast<double>(weighting));
  mix(f.complianceAmps);
  for (const FamilyPoint& p : f.points) {
    mix(p.curve), mix(p.va), mix(p.vs), mix(p.vg), mix(p.ia), mix(p.is);
    mix(p.positiveGrid ? 1 : 0), mix(p.cut ? 1 : 0);
  }
  return h;
}

struct Fitted {
  Family family;
  FitResult fit;
};

// Fits a family; the reason when it cannot be fitted.
Result<Fitted> FitFamily(ModelKind kind, const FitOptions& options, Family family) {
  FitResult fit = FitModel(kind, family, options);
  // A result without a fit becomes an error here, so a Fitted that is returned holds a fit that
  // succeeded.
  if (!fit.fitted) return Fail(fit.why);
  return Fitted{std::move(family), std::move(fit)};
}

// The curves the window fits: the current measurement, and the stored copy
// with it when the box says so.
Result<Family> WindowFamily(const App& app) {
  auto current = FamilyFromMeasurement(app.s);
  if (!current) return Fail(current.error());
  if (!app.model.chkStored) return std::move(*current);
  auto stored = FamilyFromStored(app.s);
  // With the box ticked, stored curves that cannot be used make the whole fit fail rather than go
  // on with the current ones alone.
  if (!stored) return Fail("The stored curves cannot be fitted: " + stored.error());
  return Combined({*current, *stored});
}

// Fits the current measurement; the reason when it cannot be fitted.
Result<Fitted> Fit(const App& app) {
  auto family = WindowFamily(app);
  if (!family) return Fail(family.error());
  return FitFamily(KindOf(app.model), OptionsOf(app.model), std::move(*family));
}

// The fit that is shown, made again from the same measurement (the fit is
// deterministic); none when nothing was fitted or the measurement has changed
// since. The family is compared before the fit is made again.
std::optional<Fitted> SameFit(const App& app) {
  if (app.model.fittedFamily == 0) return std::nullopt;
  auto family = WindowFamily(app);
  // Law and weighting are read from the window as it is now, so after another choice there is no
  // fit to return until the old one is chosen again or a new fit is made.
  const ModelKind kind = KindOf(app.model);
  if (!family || Fingerprint(kind, WeightingOf(app.model), *family) != app.model.fittedFamily)
    return std::nullopt;
  auto fitted = FitFamily(kind, OptionsOf(app.model), std::move(*family));
  if (!fitted) return std::nullopt;
  return std::move(*fitted);
}

// SameFit, with a message when there is none.
std::optional<Fitted> ShownFit(App& app) {
  if (app.model.fittedFamily == 0) {
    app.dlg.warning("There is no fitted model yet: press \"Fit\" first.");
    return std::nullopt;
  }
  auto f = SameFit(app);
  if (!f) app.dlg.warning("The measurement has changed since the model was fitted: press \"Fit\" again.");
  return f;
}

}  // namespace

// Repeats the whole fit on each call, and stays silent when there is none.
std::optional<FitResult> ShownFitOfMeasurement(const App& app) {
  auto f = SameFit(app);
  if (!f) return std::nullopt;
  return std::move(f->fit);
}

namespace {

std::string SteppingText(const AppState& s, int ordinal) {
  const SteppingLabels labels = SteppingOf(s, kMeasRegion);
  // Only ordinals up to intVar2Count are looked up; a curve beyond it gets no label.
  const double* value = ordinal <= s.intVar2Count ? labels.value(ordinal) : nullptr;
  return value ? " (" + labels.name + " = " + ShortForm(*value) + " V)" : "";
}

std::string ErrorText(double v) {
  // NaN has to be tested first, since isfinite is false for it too and a held parameter would read
  // "not fixed".
  if (std::isnan(v)) return "held";
  if (!std::isfinite(v)) return "not fixed";
  return "\u00b1 " + Figure(v, 2);
}

void Show(App& app, const FitResult& fit) {
  ModelPanel& m = app.model;
  m.parameters.clear();
  m.parameterErrors.clear();
  const auto& names = ParameterNames(fit.kind);
  for (std::size_t j = 0; j < names.size(); ++j) {
    m.parameters.emplace_back(std::string(names[j]), Figure(fit.values[j], 5));
    // Each parameter gets an entry, an empty one if the fit has no error for it, so both lists can
    // be read by the same index.
    m.parameterErrors.push_back(j < fit.standardErrors.size() ? ErrorText(fit.standardErrors[j]) : "");
  }
  m.lblErrors = "Anode current: RMS " + Figure(fit.rmsPercent, 3) + " %, largest " +
                Figure(fit.maxPercent, 3) + " % of " + Figure(fit.largestCurrent * 1000, 4) + " mA, " +
                std::to_string(fit.points) + " points (" + WeightingName(fit.weighting) + " weighting)";
  if (fit.kind == ModelKind::Pentode)
    m.lblErrors += "\nScreen current (anode at or above the screen): RMS " + Figure(fit.screenRmsPercent, 3) +
                   " %, largest " + Figure(fit.screenMaxPercent, 3) + " % of " +
                   Figure(fit.largestScreenCurrent * 1000, 4) + " mA, " + std::to_string(fit.screenPoints) +
                   " points";
  if (fit.gridPoints > 0)
    m.lblErrors += "\nGrid current: RMS " + Figure(fit.gridRmsPercent, 3) + " %, largest " +
                   Figure(fit.gridMaxPercent, 3) + " % of " + Figure(fit.largestGridCurrent * 1000, 4) +
                   " mA, " + std::to_string(fit.gridPoints) + " points";
  if (fit.leftOut)
    m.lblErrors += "\n" + std::to_string(fit.leftOut) + " points at the compliance limit left out";
  m.lblWarnings.clear();
  if (fit.doubtful) m.lblWarnings = "Do not trust this model: the data do not support it.";
  for (const std::string& w : fit.warnings) m.lblWarnings += (m.lblWarnings.empty() ? "" : "\n") + w;
  m.curveErrors.clear();
  for (const CurveError& c : fit.curves) {
    std::string line = "Curve " + std::to_string(c.curve) + SteppingText(app.s, c.curve) + ": RMS " +
                       Figure(c.rmsPercent, 3) + " %, largest " + Figure(c.maxPercent, 3) + " %";
    if (c.gridPoints > 0)
      line +=
          "; grid RMS " + Figure(c.gridRmsPercent, 3) + " %, largest " + Figure(c.gridMaxPercent, 3) + " %";
    m.curveErrors.push_back(line);
  }
}

// One line of the comparison of the laws.
std::string ComparisonLine(const FitResult& fit) {
  std::string line = std::string(tubelaw::LawTitle(fit.kind)) + ": ";
  // A law that could not be fitted keeps its line, with the reason in place of figures.
  if (!fit.fitted) return line + "not fitted: " + fit.why;
  line += "RMS " + Figure(fit.rmsPercent, 3) + " %, largest " + Figure(fit.maxPercent, 3) + " %";
  if (fit.gridPoints > 0)
    line +=
        "; grid RMS " + Figure(fit.gridRmsPercent, 3) + " %, largest " + Figure(fit.gridMaxPercent, 3) + " %";
  line += "; per curve RMS";
  for (std::size_t k = 0; k < fit.curves.size(); ++k)
    line += (k ? ", " : " ") + Figure(fit.curves[k].rmsPercent, 2);
  line += " %";
  if (fit.doubtful) line += " (not to be trusted)";
  return line;
}

// text selects the file format. The fit is made again before the file dialog opens, so an outdated
// one ends in the message without asking for a name; an empty path writes nothing.
void Save(App& app, const char* filter, std::string (*text)(const FitResult&, const ModelSource&)) {
  const auto f = ShownFit(app);
  if (!f) return;
  const std::string path = app.dlg.saveFileName(filter);
  if (path.empty()) return;
  const Status written = WriteFileAtomically(
      path, text(f->fit, {app.model.txtName, app.s.txtTitle, TodayText(), app.simulated}));
  if (!written) app.dlg.warning("The model file \"" + path + "\" could not be written: " + written.error());
}

}  // namespace

// Only the current measurement is drawn, also when stored curves took part in the fit. The family
// must have one point per walked row, in the same order, because i is only advanced with r.
std::vector<ModelCurve> ModelCurvesOf(const AppState& s, ModelKind kind, std::span<const double> p) {
  std::vector<ModelCurve> out;
  const auto family = FamilyFromMeasurement(s);
  if (!family) return out;
  const MeasMatrix& mx = s.dblMeasMX;
  const int xCol = s.intXaxisCol;
  std::size_t i = 0;  // the family's points run with the walk
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion)) {
    ModelCurve curve;
    curve.ordinal = c.ordinal;
    for (int r = c.first; r <= c.last; ++r, ++i) {
      const FamilyPoint& a = family->points[i];
      // A curve of 4 rows gives 3 * 5 + 1 = 16 points; between x = 10 and 20 they lie at 10, 12,
      // 14, 16 and 18. The last row gives just itself, so neither the matrix nor the points are
      // read past the curve's end.
      const int steps = r < c.last ? kBetweenPoints : 1;
      for (int k = 0; k < steps; ++k) {
        const FamilyPoint& b = r < c.last ? family->points[i + 1] : a;
        const double t = static_cast<double>(k) / kBetweenPoints;
        const double x0 = mx(r, xCol), x1 = r < c.last ? mx(r + 1, xCol) : x0;
        const FamilyPoint at{
            a.curve, a.va + t * (b.va - a.va), a.vs + t * (b.vs - a.vs), a.vg + t * (b.vg - a.vg), 0, 0};
        curve.x.push_back(x0 + t * (x1 - x0));
        curve.ia.push_back(ModelAnodeCurrent(kind, p, at) * 1000.0);
      }
    }
    out.push_back(std::move(curve));
  }
  return out;
}

// Residuals are measured minus model: 5.0 mA measured and 4.8 mA modelled give +0.2.
std::vector<ModelPanel::ResidualCurve> ResidualsOf(const AppState& s, ModelKind kind,
                                                   std::span<const double> p) {
  std::vector<ModelPanel::ResidualCurve> out;
  const auto family = FamilyFromMeasurement(s);
  if (!family) return out;
  const MeasMatrix& mx = s.dblMeasMX;
  std::size_t i = 0;
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion)) {
    ModelPanel::ResidualCurve curve;
    curve.ordinal = c.ordinal;
    for (int r = c.first; r <= c.last; ++r, ++i) {
      const FamilyPoint& a = family->points[i];
      // Points marked cut are passed over, but the loop header still moves i on, so later rows
      // keep their own point.
      if (a.cut) continue;
      curve.x.push_back(mx(r, s.intXaxisCol));
      curve.residual.push_back((a.ia - ModelAnodeCurrent(kind, p, a)) * 1000.0);
    }
    out.push_back(std::move(curve));
  }
  return out;
}

void OpenModelWindow(App& app) {
  // A window still loaded keeps its results; after CloseModelWindow the next opening starts from a
  // fresh panel.
  if (!app.model.loaded) {
    app.model = ModelPanel{};
    app.model.loaded = true;
  }
  app.model.visible = true;
}

void CloseModelWindow(App& app) {
  // The drawing goes with its window.
  if (!app.s.modelCurves.empty()) {
    app.s.modelCurves.clear();
    DrawPicture(app);
  }
  app.model.loaded = false;
  app.model.visible = false;
}

void ChooseLaw(App& app, int index) { app.model.optLaw = index; }

void ChooseWeighting(App& app, int index) { app.model.cboWeighting = index; }

// Leaves the shown fit and its fingerprint alone: comparing fills only its own list, or lblStatus
// on failure.
void CompareLaws(App& app) {
  ModelPanel& m = app.model;
  m.comparison.clear();
  const auto family = WindowFamily(app);
  if (!family) {
    m.lblStatus = family.error();
    return;
  }
  for (const FitResult& fit : FitAllLaws(*family, OptionsOf(m))) m.comparison.push_back(ComparisonLine(fit));
}

void FitModelToCurves(App& app) {
  ModelPanel& m = app.model;
  // Everything shown is cleared before fitting, so a failure leaves no old numbers beside the new
  // message, and the fingerprint of 0 holds back saving and drawing.
  m.parameters.clear();
  m.parameterErrors.clear();
  m.lblErrors.clear();
  m.lblWarnings.clear();
  m.curveErrors.clear();
  m.residuals.clear();
  m.fittedFamily = 0;
  const auto f = Fit(app);
  if (!f) {
    const std::string& why = f.error();
    m.lblStatus = why;
    // The old curves belong to a fit that has just been cleared, so they leave the graph too.
    if (!app.s.modelCurves.empty()) {
      app.s.modelCurves.clear();
      DrawPicture(app);
    }
    app.dlg.warning("No " + std::string(KindName(KindOf(m))) + " model could be fitted: " + why);
    return;
  }
  m.lblStatus = f->fit.doubtful ? "Fitted, but not to be trusted (see the warnings)" : "Fitted";
  // Must come from the same law, weighting and family that SameFit reads, else the next save or
  // drawing would report a changed measurement. A doubtful fit is recorded as well, so it can
  // still be drawn and saved.
  m.fittedFamily = Fingerprint(f->fit.kind, f->fit.weighting, f->family);
  Show(app, f->fit);
  m.residuals = ResidualsOf(app.s, f->fit.kind, f->fit.values);
  if (m.chkShowOnGraph) {
    app.s.modelCurves = ModelCurvesOf(app.s, f->fit.kind, f->fit.values);
    app.s.strModelLegend = std::string(tubelaw::LawTitle(f->fit.kind));
    DrawPicture(app);
  }
}

void ShowOrHideModelCurves(App& app) {
  if (app.model.chkShowOnGraph) {
    const auto f = ShownFit(app);
    if (!f) {
      // Without a fit nothing new is drawn, so the tick is taken back.
      app.model.chkShowOnGraph = false;
      return;
    }
    app.s.modelCurves = ModelCurvesOf(app.s, f->fit.kind, f->fit.values);
    app.s.strModelLegend = std::string(tubelaw::LawTitle(f->fit.kind));
  } else {
    // Hiding needs no fit, so it also works after the measurement has changed.
    app.s.modelCurves.clear();
  }
  DrawPicture(app);
}

void SaveSpiceModel(App& app) { Save(app, "SPICE model (*.lib)|*.lib", SpiceSubcircuit); }

void SaveModelParameters(App& app) { Save(app, "Model parameters (*.json)|*.json", ParametersJson); }

}  // namespace kx::model
