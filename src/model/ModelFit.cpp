#include "model/ModelFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>

#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "protocol/Circuit.h"
#include "protocol/Codec.h"

namespace kx::model {

namespace {

constexpr double kMilli = 1e-3;
// Below this fraction of the largest current a point's error counts in
// amperes rather than relative to its own current, so that points near
// cut-off (or at zero current) carry weight without dominating the fit.
constexpr double kWeightFloor = 0.02;
// A heater that changes by more than this between points makes the family
// a heater sweep: the models know only a fully heated cathode.
constexpr double kHeaterTolerance = 0.05;

bool PositiveGridType(int measType) { return measType == 6 || measType == 7; }

std::optional<Family> Checked(Family f, const std::vector<double>& heater, std::string& why) {
  if (f.points.empty()) {
    why = "There is no measured point to fit.";
    return std::nullopt;
  }
  const auto [lo, hi] = std::minmax_element(heater.begin(), heater.end());
  if (*hi - *lo > kHeaterTolerance * std::max(std::abs(*hi), 1.0)) {
    why = "The heater voltage changes within the measurement: a heater sweep cannot be fitted.";
    return std::nullopt;
  }
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  const auto mid = v.begin() + static_cast<long>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// A parameter kept inside [lo, hi] through a smooth map from the whole real
// line: its logarithm runs between the logarithms of its bounds.
struct Bound {
  double lo, hi;
  double value(double u) const {
    return std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * Logistic(u));
  }
  double slope(double u) const {
    const double s = Logistic(u);
    return value(u) * (std::log(hi) - std::log(lo)) * s * (1.0 - s);
  }
  double inverse(double p) const {
    const double t = (std::log(std::clamp(p, lo, hi)) - std::log(lo)) / (std::log(hi) - std::log(lo));
    const double c = std::clamp(t, 1e-6, 1.0 - 1e-6);
    return std::log(c / (1.0 - c));
  }
};

// One residual: a model current compared with a measured one, scaled.
struct Residual {
  const FamilyPoint* at;
  bool screen;
  double scale;  // 1 / the point's weight in A
};

class Problem : public Eigen::DenseFunctor<double> {
 public:
  Problem(ModelKind kind, std::vector<Residual> res, std::vector<Bound> bounds)
      : Eigen::DenseFunctor<double>(static_cast<int>(bounds.size()), static_cast<int>(res.size())),
        kind_(kind),
        res_(std::move(res)),
        bounds_(std::move(bounds)) {}

  std::vector<double> params(const Eigen::VectorXd& u) const {
    std::vector<double> v(bounds_.size());
    for (std::size_t j = 0; j < v.size(); ++j) v[j] = bounds_[j].value(u[static_cast<long>(j)]);
    return v;
  }

  int operator()(const Eigen::VectorXd& u, Eigen::VectorXd& f) const {
    const KorenParams p = ParamsFromVector(kind_, params(u));
    for (std::size_t i = 0; i < res_.size(); ++i) f[static_cast<long>(i)] = residual(p, res_[i], nullptr);
    ++evaluations;
    return 0;
  }

  int df(const Eigen::VectorXd& u, Eigen::MatrixXd& jac) const {
    const KorenParams p = ParamsFromVector(kind_, params(u));
    std::array<double, 6> g{};
    for (std::size_t i = 0; i < res_.size(); ++i) {
      residual(p, res_[i], &g);
      for (std::size_t j = 0; j < bounds_.size(); ++j)
        jac(static_cast<long>(i), static_cast<long>(j)) = g[j] * bounds_[j].slope(u[static_cast<long>(j)]);
    }
    ++evaluations;
    return 0;
  }

  mutable int evaluations = 0;

 private:
  double residual(const KorenParams& p, const Residual& r, std::array<double, 6>* grad) const {
    const FamilyPoint& pt = *r.at;
    double model = 0;
    if (kind_ == ModelKind::Triode) {
      std::array<double, 5> g{};
      model = TriodeAnodeCurrent(p, pt.va, pt.vg, grad ? &g : nullptr);
      if (grad) std::copy(g.begin(), g.end(), grad->begin());
    } else {
      std::array<double, 6> ga{}, gs{};
      const PentodeCurrents c =
          PentodeCurrent(p, pt.va, pt.vs, pt.vg, grad ? &ga : nullptr, grad ? &gs : nullptr);
      model = r.screen ? c.screen : c.anode;
      if (grad) *grad = r.screen ? gs : ga;
    }
    if (grad)
      for (double& d : *grad) d *= r.scale;
    return (model - (r.screen ? pt.is : pt.ia)) * r.scale;
  }

  ModelKind kind_;
  std::vector<Residual> res_;
  std::vector<Bound> bounds_;
};

// Least squares y = b * x1 + d * x2 through the origin; false when singular.
bool Regress2(const std::vector<std::array<double, 3>>& rows, double& b, double& d) {
  double s11 = 0, s12 = 0, s22 = 0, s1y = 0, s2y = 0;
  for (const auto& r : rows) {
    s11 += r[0] * r[0], s12 += r[0] * r[1], s22 += r[1] * r[1];
    s1y += r[0] * r[2], s2y += r[1] * r[2];
  }
  const double det = s11 * s22 - s12 * s12;
  if (!(std::abs(det) > 1e-12 * std::max(s11 * s22, 1e-300))) return false;
  b = (s1y * s22 - s2y * s12) / det;
  d = (s2y * s11 - s1y * s12) / det;
  return std::isfinite(b) && std::isfinite(d);
}

// Start values of mu, ex and the current scale from the points well above
// cut-off: there the current follows (vg + v/mu)^ex (v the anode voltage of a
// triode, the screen voltage of a pentode), so current^(1/ex) is linear in vg
// and v and mu is the ratio of the two slopes: the grid step that keeps the
// current where a step of the other voltage moves it.
struct PowerLawStart {
  double mu = 0, ex = 0, scale = 0;  // current ~ scale * (vg + v/mu)^ex
};
std::optional<PowerLawStart> PowerLaw(const std::vector<std::array<double, 3>>& pts) {
  std::optional<PowerLawStart> best;
  double bestError = INFINITY;
  for (double ex = 1.1; ex <= 2.0; ex += 0.05) {
    std::vector<std::array<double, 3>> rows;
    rows.reserve(pts.size());
    for (const auto& p : pts) rows.push_back({p[0], p[1], std::pow(p[2], 1.0 / ex)});
    double b = 0, d = 0;
    if (!Regress2(rows, b, d) || !(b > 0) || !(d > 0)) continue;
    const double mu = b / d;
    double err = 0;
    for (const auto& p : pts) {
      const double e = p[0] + p[1] / mu;
      const double model = e > 0 ? std::pow(b * e, ex) : 0.0;
      err += std::pow((model - p[2]) / p[2], 2);
    }
    if (err < bestError) {
      bestError = err;
      best = PowerLawStart{mu, ex, std::pow(b, ex)};
    }
  }
  return best;
}

struct Selected {
  std::vector<const FamilyPoint*> anode;
  std::vector<const FamilyPoint*> screen;
  int leftOut = 0;
  double largest = 0, largestScreen = 0;
};

Selected Select(ModelKind kind, const Family& f) {
  Selected s;
  const double limit = f.complianceAmps > 0 ? f.complianceAmps * (1.0 - 1e-6) : INFINITY;
  for (const FamilyPoint& p : f.points) {
    const bool cut = p.ia >= limit || (kind == ModelKind::Pentode && p.is >= limit);
    const bool finite = std::isfinite(p.ia) && std::isfinite(p.va) && std::isfinite(p.vg) &&
                        std::isfinite(p.vs) && std::isfinite(p.is);
    if (cut || !finite) {
      ++s.leftOut;
      continue;
    }
    s.anode.push_back(&p);
    s.largest = std::max(s.largest, std::abs(p.ia));
    if (kind == ModelKind::Pentode && p.vs > 0 && p.va >= p.vs) {
      s.screen.push_back(&p);
      s.largestScreen = std::max(s.largestScreen, std::abs(p.is));
    }
  }
  return s;
}

// No tube this instrument measures draws an ampere: a current beyond it is
// damaged data, and is named rather than fitted.
constexpr double kAbsurdAmps = 1.0;

std::string AbsurdCurrent(const Selected& s) {
  for (const auto* list : {&s.anode, &s.screen})
    for (const FamilyPoint* p : *list)
      for (const auto& [name, amps] : {std::pair{"anode", p->ia}, std::pair{"screen", p->is}})
        if (std::abs(amps) > kAbsurdAmps)
          return "The " + std::string(name) + " current of " + ShortForm(amps * 1000) + " mA at Va " +
                 ShortForm(p->va) + " V, Vg " + ShortForm(p->vg) + " V (curve " + std::to_string(p->curve) +
                 ") is no tube's: the data is damaged, and cannot be fitted.";
  return {};
}

struct Start {
  std::vector<double> values;
  std::vector<Bound> bounds;
};

std::optional<Start> TriodeStart(const Selected& s, std::string& why) {
  std::vector<std::array<double, 3>> pts;
  for (const FamilyPoint* p : s.anode)
    if (p->ia > 0.1 * s.largest && p->va > 0) pts.push_back({p->vg, p->va, p->ia});
  const auto law = PowerLaw(pts);
  if (!law) {
    why = "The currents do not grow with the anode and grid voltages as a triode's do.";
    return std::nullopt;
  }
  const double mu = std::clamp(law->mu, 0.5, 1000.0);
  const double kg1 = 2.0 / law->scale;
  Start st;
  st.values = {mu, law->ex, kg1, 5.0 * mu, 300.0};
  st.bounds = {{std::max(0.3, mu / 4), std::min(2000.0, mu * 4)},
               {0.8, 2.5},
               {kg1 / 100, kg1 * 100},
               {0.3, 10000.0},
               {1.0, 10000.0}};
  return st;
}

std::optional<Start> PentodeStart(const Selected& s, std::string& why) {
  // The knee: by the curve's last (highest) point the anode current has
  // nearly flattened; where it has reached a fraction r of it, atan(va/kvb)
  // has reached about r * pi/2.
  std::vector<double> knees;
  std::vector<const FamilyPoint*> flat;  // the highest anode voltage of each curve
  for (const FamilyPoint* p : s.anode) {
    if (flat.empty() || flat.back()->curve != p->curve)
      flat.push_back(p);
    else if (p->va > flat.back()->va)
      flat.back() = p;
  }
  for (const FamilyPoint* p : s.anode)
    for (const FamilyPoint* top : flat)
      if (top->curve == p->curve && top->ia > 0.1 * s.largest && top->va > 2 * p->va) {
        const double r = p->ia / top->ia;
        if (r > 0.2 && r < 0.8) knees.push_back(p->va / std::tan(r * std::numbers::pi / 2));
      }
  const double kvb = knees.empty() ? 20.0 : std::clamp(Median(knees), 1.0, 500.0);
  std::vector<std::array<double, 3>> pts;
  for (const FamilyPoint* p : s.anode)
    if (p->ia > 0.1 * s.largest && p->va > 0 && p->vs > 0)
      pts.push_back({p->vg, p->vs, p->ia / std::atan(p->va / kvb)});
  const auto law = PowerLaw(pts);
  if (!law) {
    why = "The currents do not grow with the grid and screen voltages as a pentode's do.";
    return std::nullopt;
  }
  const double mu = std::clamp(law->mu, 0.5, 1000.0);
  const double kg1 = 2.0 / law->scale;
  std::vector<double> kg2s;
  for (const FamilyPoint* p : s.screen) {
    const double drive = p->vg + p->vs / mu;
    if (drive > 0 && p->is > 0.05 * s.largestScreen) kg2s.push_back(std::pow(drive, law->ex) / p->is);
  }
  if (kg2s.empty()) {
    why =
        "No screen current was measured with the anode at or above the screen voltage: the pentode model "
        "needs it.";
    return std::nullopt;
  }
  const double kg2 = Median(kg2s);
  Start st;
  st.values = {mu, law->ex, kg1, kg2, 5.0 * mu, kvb};
  st.bounds = {{std::max(0.3, mu / 4), std::min(2000.0, mu * 4)},
               {0.8, 2.5},
               {kg1 / 100, kg1 * 100},
               {kg2 / 100, kg2 * 100},
               {0.3, 10000.0},
               {kvb / 50, kvb * 50}};
  return st;
}

// Root mean square and largest error of a set of points, in % of `largest`.
struct ErrorFigures {
  double rms = 0, max = 0;
};
template <typename F>
ErrorFigures Errors(const std::vector<const FamilyPoint*>& pts, double largest, F error) {
  ErrorFigures e;
  if (pts.empty() || !(largest > 0)) return e;
  double sum = 0;
  for (const FamilyPoint* p : pts) {
    const double d = std::abs(error(*p)) / largest * 100.0;
    sum += d * d;
    e.max = std::max(e.max, d);
  }
  e.rms = std::sqrt(sum / static_cast<double>(pts.size()));
  return e;
}

}  // namespace

double AppliedGridVolts(double setPoint, double gridCal) {
  using namespace circuit;
  if (!(gridCal > 0)) gridCal = 1.0;
  const double steps = std::floor(protocol::GridField(setPoint, gridCal));
  return -steps * 50.0 / (kGridStepsPer50V * gridCal);
}

std::optional<Family> FamilyFromMeasurement(const AppState& s, std::string& why) {
  if (PositiveGridType(s.intMeasType)) {
    why = "A measurement with a positive grid cannot be fitted: the models have no grid current.";
    return std::nullopt;
  }
  Family f;
  std::vector<double> heater;
  const MeasMatrix& mx = s.dblMeasMX;
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion))
    for (int r = c.first; r <= c.last; ++r) {
      f.points.push_back({c.ordinal, mx(r, kColVa), mx(r, kColVs),
                          AppliedGridVolts(mx(r, kColVg), s.dblCalVar[6]), mx(r, kColIa) * kMilli,
                          mx(r, kColIs) * kMilli});
      heater.push_back(mx(r, kColVf));
    }
  f.complianceAmps = circuit::ComplianceLimitMa(s.cboCompliance) * kMilli;
  return Checked(std::move(f), heater, why);
}

std::optional<Family> FamilyFromData(const MeasuredData& data, std::string& why) {
  Family f;
  std::vector<double> heater;
  for (const MeasuredPoint& p : data.points) {
    f.points.push_back({p.curve, p.va, p.vs, AppliedGridVolts(p.vg, 1.0), p.ia * kMilli, p.is * kMilli});
    heater.push_back(p.vf);
  }
  return Checked(std::move(f), heater, why);
}

double ModelAnodeCurrent(ModelKind kind, const KorenParams& p, const FamilyPoint& at) {
  return kind == ModelKind::Triode ? TriodeAnodeCurrent(p, at.va, at.vg)
                                   : PentodeCurrent(p, at.va, at.vs, at.vg).anode;
}

FitResult FitModel(ModelKind kind, const Family& family) {
  FitResult out;
  out.kind = kind;
  const Selected sel = Select(kind, family);
  out.leftOut = sel.leftOut;
  const std::size_t nParams = ParameterNames(kind).size();
  int conducting = 0;
  for (const FamilyPoint* p : sel.anode) conducting += p->ia > 0.05 * sel.largest ? 1 : 0;
  if (family.points.empty()) {
    out.why = "There is no measured point to fit.";
    return out;
  }
  if (!(sel.largest > 0)) {
    out.why = "No anode current was measured: there is nothing to fit.";
    return out;
  }
  if (out.why = AbsurdCurrent(sel); !out.why.empty()) return out;
  if (sel.anode.size() < nParams + 3 || conducting < static_cast<int>(nParams) + 1) {
    out.why = "Too few points with anode current to fit the " + std::string(KindName(kind)) + " model's " +
              std::to_string(nParams) + " parameters (" + std::to_string(conducting) + " measured" +
              (sel.leftOut ? ", " + std::to_string(sel.leftOut) + " left out at the compliance limit" : "") +
              ").";
    return out;
  }
  const auto start = kind == ModelKind::Triode ? TriodeStart(sel, out.why) : PentodeStart(sel, out.why);
  if (!start) return out;

  std::vector<Residual> res;
  for (const FamilyPoint* p : sel.anode)
    res.push_back({p, false, 1.0 / std::max(std::abs(p->ia), kWeightFloor * sel.largest)});
  for (const FamilyPoint* p : sel.screen)
    res.push_back({p, true, 1.0 / std::max(std::abs(p->is), kWeightFloor * sel.largestScreen)});
  Problem problem(kind, res, start->bounds);

  // kp shapes only the approach to cut-off and is the least certain start:
  // a few starts, the best one kept.
  const std::size_t kpIndex = kind == ModelKind::Triode ? 3 : 4;
  std::optional<std::vector<double>> best;
  double bestNorm = INFINITY;
  bool converged = false;
  for (double kpFactor : {0.3, 1.0, 3.0}) {
    std::vector<double> v = start->values;
    v[kpIndex] *= kpFactor;
    Eigen::VectorXd u(static_cast<long>(v.size()));
    for (std::size_t j = 0; j < v.size(); ++j) u[static_cast<long>(j)] = start->bounds[j].inverse(v[j]);
    Eigen::LevenbergMarquardt<Problem> lm(problem);
    lm.setMaxfev(2000);
    lm.setXtol(1e-12);
    lm.setFtol(1e-14);
    const auto status = lm.minimize(u);
    Eigen::VectorXd f(static_cast<long>(res.size()));
    problem(u, f);
    const double norm = f.norm();
    const bool ok = status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters &&
                    status != Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation &&
                    std::isfinite(norm);
    if (ok && norm < bestNorm) {
      bestNorm = norm;
      best = problem.params(u);
      converged = true;
    }
  }
  out.evaluations = problem.evaluations;
  if (!converged) {
    out.why =
        "The fit did not converge: the family does not follow the " + std::string(KindName(kind)) + " model.";
    return out;
  }
  out.params = ParamsFromVector(kind, *best);
  out.fitted = true;
  out.points = static_cast<int>(sel.anode.size());
  out.largestCurrent = sel.largest;
  auto anodeError = [&](const FamilyPoint& p) { return ModelAnodeCurrent(kind, out.params, p) - p.ia; };
  const ErrorFigures all = Errors(sel.anode, sel.largest, anodeError);
  out.rmsPercent = all.rms;
  out.maxPercent = all.max;
  for (std::size_t i = 0; i < sel.anode.size();) {
    std::vector<const FamilyPoint*> curve;
    const int number = sel.anode[i]->curve;
    for (; i < sel.anode.size() && sel.anode[i]->curve == number; ++i) curve.push_back(sel.anode[i]);
    const ErrorFigures e = Errors(curve, sel.largest, anodeError);
    out.curves.push_back({number, static_cast<int>(curve.size()), e.rms, e.max});
  }
  if (kind == ModelKind::Pentode) {
    out.screenPoints = static_cast<int>(sel.screen.size());
    out.largestScreenCurrent = sel.largestScreen;
    const ErrorFigures e = Errors(sel.screen, sel.largestScreen, [&](const FamilyPoint& p) {
      return PentodeCurrent(out.params, p.va, p.vs, p.vg).screen - p.is;
    });
    out.screenRmsPercent = e.rms;
    out.screenMaxPercent = e.max;
  }
  return out;
}

}  // namespace kx::model
