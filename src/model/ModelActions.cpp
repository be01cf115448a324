#include "model/ModelActions.h"

#include <cstring>

#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "graph/PlotRenderer.h"
#include "model/ModelFiles.h"

namespace kx::model {

namespace {

constexpr int kBetweenPoints = 5;  // steps from one measured point to the next

ModelKind KindOf(const ModelPanel& m) { return m.optPentode ? ModelKind::Pentode : ModelKind::Triode; }

// FNV-1a over what the fit was made of.
std::uint64_t Fingerprint(ModelKind kind, const Family& f) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(kind == ModelKind::Pentode ? 2 : 1);
  mix(f.complianceAmps);
  for (const FamilyPoint& p : f.points) {
    mix(p.curve), mix(p.va), mix(p.vs), mix(p.vg), mix(p.ia), mix(p.is);
  }
  return h;
}

struct Fitted {
  Family family;
  FitResult fit;
};

// Fits a family; the reason when it cannot be fitted.
std::optional<Fitted> FitFamily(ModelKind kind, Family family, std::string& why) {
  FitResult fit = FitModel(kind, family);
  if (!fit.fitted) {
    why = fit.why;
    return std::nullopt;
  }
  return Fitted{std::move(family), std::move(fit)};
}

// Fits the current measurement; the reason when it cannot be fitted.
std::optional<Fitted> Fit(const App& app, std::string& why) {
  auto family = FamilyFromMeasurement(app.s, why);
  if (!family) return std::nullopt;
  return FitFamily(KindOf(app.model), std::move(*family), why);
}

// The fit that is shown, made again from the same measurement (the fit is
// deterministic); none when nothing was fitted or the measurement has changed
// since. The family is compared before the fit is made again.
std::optional<Fitted> SameFit(const App& app) {
  if (app.model.fittedFamily == 0) return std::nullopt;
  std::string why;
  auto family = FamilyFromMeasurement(app.s, why);
  const ModelKind kind = KindOf(app.model);
  if (!family || Fingerprint(kind, *family) != app.model.fittedFamily) return std::nullopt;
  return FitFamily(kind, std::move(*family), why);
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

std::optional<FitResult> ShownFitOfMeasurement(const App& app) {
  auto f = SameFit(app);
  if (!f) return std::nullopt;
  return std::move(f->fit);
}

namespace {

std::string SteppingText(const AppState& s, int ordinal) {
  const SteppingLabels labels = SteppingOf(s, kMeasRegion);
  const double* value = ordinal <= s.intVar2Count ? labels.value(ordinal) : nullptr;
  return value ? " (" + labels.name + " = " + ShortForm(*value) + " V)" : "";
}

void Show(App& app, const FitResult& fit) {
  ModelPanel& m = app.model;
  m.parameters.clear();
  const auto& names = ParameterNames(fit.kind);
  const auto values = ParameterVector(fit.kind, fit.params);
  for (std::size_t j = 0; j < names.size(); ++j)
    m.parameters.emplace_back(std::string(names[j]), Figure(values[j], 5));
  m.lblErrors = "Anode current: RMS " + Figure(fit.rmsPercent, 3) + " %, largest " +
                Figure(fit.maxPercent, 3) + " % of " + Figure(fit.largestCurrent * 1000, 4) + " mA, " +
                std::to_string(fit.points) + " points";
  if (fit.kind == ModelKind::Pentode)
    m.lblErrors += "\nScreen current (anode at or above the screen): RMS " + Figure(fit.screenRmsPercent, 3) +
                   " %, largest " + Figure(fit.screenMaxPercent, 3) + " % of " +
                   Figure(fit.largestScreenCurrent * 1000, 4) + " mA, " + std::to_string(fit.screenPoints) +
                   " points";
  if (fit.leftOut)
    m.lblErrors += "\n" + std::to_string(fit.leftOut) + " points at the compliance limit left out";
  m.curveErrors.clear();
  for (const CurveError& c : fit.curves)
    m.curveErrors.push_back("Curve " + std::to_string(c.curve) + SteppingText(app.s, c.curve) + ": RMS " +
                            Figure(c.rmsPercent, 3) + " %, largest " + Figure(c.maxPercent, 3) + " %");
}

void Save(App& app, const char* filter, std::string (*text)(const FitResult&, const ModelSource&)) {
  const auto f = ShownFit(app);
  if (!f) return;
  const std::string path = app.dlg.saveFileName(filter);
  if (path.empty()) return;
  std::string error;
  if (!WriteFileAtomically(
          path, text(f->fit, {app.model.txtName, app.s.txtTitle, TodayText(), app.simulated}), error))
    app.dlg.warning("The model file \"" + path + "\" could not be written: " + error);
}

}  // namespace

std::vector<ModelCurve> ModelCurvesOf(const AppState& s, ModelKind kind, const KorenParams& p) {
  std::vector<ModelCurve> out;
  std::string why;
  const auto family = FamilyFromMeasurement(s, why);
  if (!family) return out;
  const MeasMatrix& mx = s.dblMeasMX;
  const int xCol = s.intXaxisCol;
  std::size_t i = 0;  // the family's points run with the walk
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion)) {
    ModelCurve curve;
    curve.ordinal = c.ordinal;
    for (int r = c.first; r <= c.last; ++r, ++i) {
      const FamilyPoint& a = family->points[i];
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

void cmdModel_Click(App& app) {
  if (!app.model.loaded) {
    app.model = ModelPanel{};
    app.model.loaded = true;
  }
  app.model.visible = true;
}

void frmModel_Unload(App& app) {
  // The drawing goes with its window.
  if (!app.s.modelCurves.empty()) {
    app.s.modelCurves.clear();
    DrawPicture(app);
  }
  app.model.loaded = false;
  app.model.visible = false;
}

void optModel_Click(App& app, bool pentode) { app.model.optPentode = pentode; }

void cmdFit_Click(App& app) {
  ModelPanel& m = app.model;
  m.parameters.clear();
  m.lblErrors.clear();
  m.curveErrors.clear();
  m.fittedFamily = 0;
  std::string why;
  const auto f = Fit(app, why);
  if (!f) {
    m.lblStatus = why;
    if (!app.s.modelCurves.empty()) {
      app.s.modelCurves.clear();
      DrawPicture(app);
    }
    app.dlg.warning("No " + std::string(KindName(KindOf(m))) + " model could be fitted: " + why);
    return;
  }
  m.lblStatus = "Fitted";
  m.fittedFamily = Fingerprint(f->fit.kind, f->family);
  Show(app, f->fit);
  if (m.chkShowOnGraph) {
    app.s.modelCurves = ModelCurvesOf(app.s, f->fit.kind, f->fit.params);
    DrawPicture(app);
  }
}

void chkShowOnGraph_Click(App& app) {
  if (app.model.chkShowOnGraph) {
    const auto f = ShownFit(app);
    if (!f) {
      app.model.chkShowOnGraph = false;
      return;
    }
    app.s.modelCurves = ModelCurvesOf(app.s, f->fit.kind, f->fit.params);
  } else {
    app.s.modelCurves.clear();
  }
  DrawPicture(app);
}

void cmdSaveSpice_Click(App& app) { Save(app, "SPICE model (*.lib)|*.lib", SpiceSubcircuit); }

void cmdSaveParams_Click(App& app) { Save(app, "Model parameters (*.json)|*.json", ParametersJson); }

}  // namespace kx::model
