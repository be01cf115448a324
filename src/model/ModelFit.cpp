#include "model/ModelFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>

#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "app/Result.h"
#include "model/ModelFiles.h"
#include "protocol/Circuit.h"

namespace kx::model {

namespace {

using tubelaw::Law;

constexpr double kMilli = 1e-3;
// Below this fraction of the largest current a point's error counts in
// amperes rather than relative to its own current, so that points near
// cut-off (or at zero current) carry weight without dominating the fit.
constexpr double kWeightFloor = 0.02;
// A heater that changes by more than this between points makes the family
// a heater sweep: the models know only a fully heated cathode.
constexpr double kHeaterTolerance = 0.05;
// No tube on a tracer gives 10 A: a current above it is a damaged reading.
constexpr double kAbsurdAmps = 10.0;
// Correlations above this say the data cannot tell two parameters apart.
constexpr double kCorrelationWarning = 0.99;
// A parameter this close to a bound (of the logarithmic span between its
// bounds) sits on it.
constexpr double kOnBound = 1e-3;
// The Cauchy loss: its width in robust deviations of the residuals (95 %
// efficiency for normal errors), and the rounds of reweighting.
constexpr double kCauchyWidth = 2.385;
constexpr int kReweightRounds = 12;

Result<Family> Checked(Family f, const std::vector<double>& heater) {
  if (f.points.empty()) return Fail("There is no measured point to fit.");
  const auto [lo, hi] = std::minmax_element(heater.begin(), heater.end());
  if (*hi - *lo > kHeaterTolerance * std::max(std::abs(*hi), 1.0))
    return Fail("The heater voltage changes within the measurement: a heater sweep cannot be fitted.");
  return f;
}

// Takes its own copy, because nth_element reorders it. For an even count the upper of the two
// middle values is returned: the third smallest of four.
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
  double fraction(double p) const { return (std::log(p) - std::log(lo)) / (std::log(hi) - std::log(lo)); }
  double value(double u) const {
    return std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * Logistic(u));
  }
  double slope(double u) const {
    const double s = Logistic(u);
    return value(u) * (std::log(hi) - std::log(lo)) * s * (1.0 - s);
  }
  double inverse(double p) const {
    const double c = std::clamp(fraction(std::clamp(p, lo, hi)), 1e-6, 1.0 - 1e-6);
    return std::log(c / (1.0 - c));
  }
};

enum class Channel { Anode, Screen, Grid };

// One residual: a model current compared with a measured one, scaled.
struct Residual {
  const FamilyPoint* at;
  Channel channel;
  double scale;       // 1 / the point's weight in A
  double robust = 1;  // the square root of its reweighting (robust loss)
};

double Measured(const Residual& r) {
  return r.channel == Channel::Anode ? r.at->ia : r.at->is;  // the screen or grid channel
}

double Pick(const tubelaw::Currents& c, Channel ch) {
  return ch == Channel::Anode ? c.anode : ch == Channel::Screen ? c.screen : c.grid;
}

const tubelaw::Gradient& Pick(const tubelaw::Gradients& g, Channel ch) {
  return ch == Channel::Anode ? g.anode : ch == Channel::Screen ? g.screen : g.grid;
}

tubelaw::Electrodes At(const FamilyPoint& p) { return {p.va, p.vs, p.vg}; }

// The free parameters are mapped through their bounds; the held ones keep
// their values.
class Problem : public Eigen::DenseFunctor<double> {
 public:
  Problem(Law law, std::vector<Residual>* res, std::vector<double> full, std::vector<int> free,
          std::vector<Bound> bounds)
      : Eigen::DenseFunctor<double>(static_cast<int>(free.size()), static_cast<int>(res->size())),
        law_(law),
        res_(res),
        full_(std::move(full)),
        free_(std::move(free)),
        bounds_(std::move(bounds)) {}

  std::vector<double> params(const Eigen::VectorXd& u) const {
    std::vector<double> v = full_;
    for (std::size_t j = 0; j < free_.size(); ++j)
      v[static_cast<std::size_t>(free_[j])] = bounds_[j].value(u[static_cast<long>(j)]);
    return v;
  }
  Eigen::VectorXd unbounded(const std::vector<double>& v) const {
    Eigen::VectorXd u(static_cast<long>(free_.size()));
    for (std::size_t j = 0; j < free_.size(); ++j)
      u[static_cast<long>(j)] = bounds_[j].inverse(v[static_cast<std::size_t>(free_[j])]);
    return u;
  }
  const std::vector<int>& free() const { return free_; }
  const std::vector<Bound>& bounds() const { return bounds_; }
  std::size_t residuals() const { return res_->size(); }

  int operator()(const Eigen::VectorXd& u, Eigen::VectorXd& f) const {
    const std::vector<double> p = params(u);
    for (std::size_t i = 0; i < res_->size(); ++i) {
      const Residual& r = (*res_)[i];
      const double model = Pick(tubelaw::Evaluate(law_, p, At(*r.at)), r.channel);
      f[static_cast<long>(i)] = (model - Measured(r)) * r.scale * r.robust;
    }
    ++evaluations;
    return 0;
  }

  // The Jacobian by the parameters themselves (`byParams`) or by their
  // unbounded images.
  void jacobian(const std::vector<double>& p, const Eigen::VectorXd* u, Eigen::MatrixXd& jac) const {
    tubelaw::Gradients g;
    for (std::size_t i = 0; i < res_->size(); ++i) {
      const Residual& r = (*res_)[i];
      tubelaw::Evaluate(law_, p, At(*r.at), &g);
      const tubelaw::Gradient& d = Pick(g, r.channel);
      for (std::size_t j = 0; j < free_.size(); ++j) {
        const double slope = u ? bounds_[j].slope((*u)[static_cast<long>(j)]) : 1.0;
        jac(static_cast<long>(i), static_cast<long>(j)) =
            d[static_cast<std::size_t>(free_[j])] * r.scale * r.robust * slope;
      }
    }
  }

  int df(const Eigen::VectorXd& u, Eigen::MatrixXd& jac) const {
    jacobian(params(u), &u, jac);
    ++evaluations;
    return 0;
  }

  // Counts residual and Jacobian calls together. It is mutable because both operators are const,
  // and it sums over the starts since they share one Problem.
  mutable int evaluations = 0;

 private:
  Law law_;
  std::vector<Residual>* res_;
  std::vector<double> full_;
  std::vector<int> free_;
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
  // The determinant is judged against s11 * s22, so the units do not matter. It vanishes when the
  // two voltages keep a fixed ratio throughout, as when neither was stepped, and for an empty set.
  // The negated test refuses NaN as well.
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
// Each entry is {vg, v, current}, and the current must be positive: it is put to a fractional
// power and used as a divisor. Tries exponents from 1.1 in steps of 0.05, solves the linear
// problem for each and keeps the one with the smallest error.
std::optional<PowerLawStart> PowerLaw(const std::vector<std::array<double, 3>>& pts) {
  std::optional<PowerLawStart> best;
  double bestError = INFINITY;
  for (double ex = 1.1; ex <= 2.0; ex += 0.05) {
    std::vector<std::array<double, 3>> rows;
    rows.reserve(pts.size());
    for (const auto& p : pts) rows.push_back({p[0], p[1], std::pow(p[2], 1.0 / ex)});
    double b = 0, d = 0;
    // Current must rise with both voltages; otherwise mu would be negative or undefined.
    if (!Regress2(rows, b, d) || !(b > 0) || !(d > 0)) continue;
    // The line is b * vg + d * v = b * (vg + v / mu). With b = 0.02 and d = 0.0002 mu is 100: 1 V
    // on the grid does as much as 100 V on the other electrode.
    const double mu = b / d;
    double err = 0;
    for (const auto& p : pts) {
      const double e = p[0] + p[1] / mu;
      const double model = e > 0 ? std::pow(b * e, ex) : 0.0;
      // Exponents are compared by relative error of the current itself, because errors of the
      // rooted currents have a different scale for each exponent.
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
  std::vector<const FamilyPoint*> grid;
  int leftOut = 0, absurd = 0;
  bool positiveGrid = false;  // any "+Vg mode" point
  double largest = 0, largestScreen = 0, largestGrid = 0;
  std::vector<std::string> absurdPoints;  // named for the user
};

// The points the law is fitted to, by channel: every usable point for the
// anode current, a pentode's screen current where the anode is at or above
// the screen, the grid current of the "+Vg mode" points. Points cut by the
// compliance limit or with a reading that is no number are left out and
// counted; so are currents no tube gives, each named.
Selected UsablePoints(Law law, const Family& f) {
  Selected s;
  const double limit = f.complianceAmps > 0 ? f.complianceAmps * (1.0 - 1e-6) : INFINITY;
  int pointOfCurve = 0, curve = 0;
  for (const FamilyPoint& p : f.points) {
    pointOfCurve = p.curve == curve ? pointOfCurve + 1 : 1;
    curve = p.curve;
    const bool screenCounts = IsPentode(law) || p.positiveGrid;
    const bool cut = p.cut || p.ia >= limit || (screenCounts && p.is >= limit);
    const bool finite = std::isfinite(p.ia) && std::isfinite(p.va) && std::isfinite(p.vg) &&
                        std::isfinite(p.vs) && std::isfinite(p.is);
    if (finite && (std::abs(p.ia) > kAbsurdAmps || std::abs(p.is) > kAbsurdAmps)) {
      ++s.absurd;
      const bool anode = std::abs(p.ia) > kAbsurdAmps;
      s.absurdPoints.push_back("curve " + std::to_string(p.curve) + ", point " +
                               std::to_string(pointOfCurve) + ": " +
                               (anode            ? "Ia"
                                : p.positiveGrid ? "Ig"
                                                 : "Is") +
                               " = " + Figure((anode ? p.ia : p.is) * 1000, 4) + " mA");
      continue;
    }
    if (cut || !finite) {
      ++s.leftOut;
      continue;
    }
    s.positiveGrid = s.positiveGrid || p.positiveGrid;
    s.anode.push_back(&p);
    s.largest = std::max(s.largest, std::abs(p.ia));
    if (IsPentode(law) && !p.positiveGrid && p.vs > 0 && p.va >= p.vs) {
      s.screen.push_back(&p);
      s.largestScreen = std::max(s.largestScreen, std::abs(p.is));
    }
    if (HasGridCurrent(law) && p.positiveGrid) {
      s.grid.push_back(&p);
      s.largestGrid = std::max(s.largestGrid, std::abs(p.is));
    }
  }
  return s;
}

struct Start {
  std::vector<double> values;  // every parameter of the law
  std::vector<bool> held;
  std::vector<Bound> bounds;  // of every parameter (unused where held)
  std::size_t sharpness = 0;  // the parameter tried from several starts
};

std::vector<std::array<double, 3>> PowerLawPoints(const Selected& s) {
  std::vector<std::array<double, 3>> pts;
  for (const FamilyPoint* p : s.anode)
    if (p->ia > 0.1 * s.largest && p->va > 0) pts.push_back({p->vg, p->va, p->ia});
  return pts;
}

Result<Start> TriodeStart(const Selected& s) {
  const auto law = PowerLaw(PowerLawPoints(s));
  if (!law) return Fail("The currents do not grow with the anode and grid voltages as a triode's do.");
  const double mu = std::clamp(law->mu, 0.5, 1000.0);
  const double kg1 = 2.0 / law->scale;
  Start st;
  st.values = {mu, law->ex, kg1, 5.0 * mu, 300.0};
  st.bounds = {{std::max(0.3, mu / 4), std::min(2000.0, mu * 4)},
               {0.8, 2.5},
               {kg1 / 100, kg1 * 100},
               {0.3, 10000.0},
               {1.0, 10000.0}};
  st.held.assign(st.values.size(), false);
  st.sharpness = 3;
  return st;
}

Result<Start> DempwolfStart(const Selected& s) {
  const auto law = PowerLaw(PowerLawPoints(s));
  if (!law) return Fail("The currents do not grow with the anode and grid voltages as a triode's do.");
  const double mu = std::clamp(law->mu, 0.5, 1000.0);
  Start st;
  st.values = {law->scale, 3.0, mu, law->ex};
  st.bounds = {{law->scale / 100, law->scale * 100},
               {0.05, 100.0},
               {std::max(0.3, mu / 4), std::min(2000.0, mu * 4)},
               {0.8, 2.5}};
  st.held.assign(st.values.size(), false);
  st.sharpness = 1;
  return st;
}

// The grid law's start from the grid currents well above zero grid, where
// Ig ~ Gg * Vg^xi: a straight line in logarithms. Without grid currents the
// published 12AX7 grid is held.
void AddGridStart(const Selected& s, Start& st, std::vector<std::string>& warnings) {
  const tubelaw::GridParams published = tubelaw::kDempwolf12AX7Grid;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (const FamilyPoint* p : s.grid)
    if (p->vg > 0.3 && p->is > 0.02 * s.largestGrid) {
      const double x = std::log(p->vg), y = std::log(p->is);
      sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
    }
  const double det = n * sxx - sx * sx;
  // Ig0, a constant leakage of about 0.1 uA, is far below what the
  // instrument resolves beside grid currents of milliamperes: held at 0.
  if (n >= 3 && det > 1e-12) {
    const double xi = std::clamp((n * sxy - sx * sy) / det, 0.9, 2.8);
    const double gg = std::exp((sy - xi * sx) / n);
    st.values.insert(st.values.end(), {gg, 10.0, xi, 0.0});
    st.bounds.insert(st.bounds.end(), {{gg / 100, gg * 100}, {0.5, 200.0}, {0.8, 3.0}, {1, 1}});
    st.held.insert(st.held.end(), {false, false, false, true});
    return;
  }
  st.values.insert(st.values.end(), {published.Gg, published.Cg, published.xi, 0.0});
  st.bounds.insert(st.bounds.end(), {{1, 1}, {1, 1}, {1, 1}, {1, 1}});
  st.held.insert(st.held.end(), {true, true, true, true});
  warnings.emplace_back(
      "No grid current was measured (no \"+Vg mode\" family): the grid current's parameters are held at "
      "the published 12AX7 values.");
}

Result<Start> PentodeStart(const Selected& s) {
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
  if (!law) return Fail("The currents do not grow with the grid and screen voltages as a pentode's do.");
  const double mu = std::clamp(law->mu, 0.5, 1000.0);
  const double kg1 = 2.0 / law->scale;
  std::vector<double> kg2s;
  for (const FamilyPoint* p : s.screen) {
    const double drive = p->vg + p->vs / mu;
    if (drive > 0 && p->is > 0.05 * s.largestScreen) kg2s.push_back(std::pow(drive, law->ex) / p->is);
  }
  if (kg2s.empty())
    return Fail(
        "No screen current was measured with the anode at or above the screen voltage: the pentode model "
        "needs it.");
  const double kg2 = Median(kg2s);
  Start st;
  st.values = {mu, law->ex, kg1, kg2, 5.0 * mu, kvb};
  st.bounds = {{std::max(0.3, mu / 4), std::min(2000.0, mu * 4)},
               {0.8, 2.5},
               {kg1 / 100, kg1 * 100},
               {kg2 / 100, kg2 * 100},
               {0.3, 10000.0},
               {kvb / 50, kvb * 50}};
  st.held.assign(st.values.size(), false);
  st.sharpness = 4;
  return st;
}

// Root mean square and largest error of a set of points, in % of `largest`.
struct ErrorFigures {
  double rms = 0, max = 0;
};
// `error` returns model minus measurement in A for a point. No points, or a `largest` that is not
// positive, give zeros instead of a division by zero.
template <typename F>
ErrorFigures Errors(const std::vector<const FamilyPoint*>& pts, double largest, F error) {
  ErrorFigures e;
  if (pts.empty() || !(largest > 0)) return e;
  double sum = 0;
  for (const FamilyPoint* p : pts) {
    // Relative to the largest current, unlike the weights of the fit: 0.1 mA off in a family
    // reaching 10 mA is 1 %, wherever the point lies.
    const double d = std::abs(error(*p)) / largest * 100.0;
    sum += d * d;
    e.max = std::max(e.max, d);
  }
  e.rms = std::sqrt(sum / static_cast<double>(pts.size()));
  return e;
}

std::vector<Residual> Residuals(const Selected& sel, Weighting w) {
  std::vector<Residual> res;
  const auto add = [&](const std::vector<const FamilyPoint*>& pts, Channel ch, double largest) {
    for (const FamilyPoint* p : pts) {
      const double measured = ch == Channel::Anode ? p->ia : p->is;
      const double weight =
          w == Weighting::Absolute ? largest : std::max(std::abs(measured), kWeightFloor * largest);
      res.push_back({p, ch, 1.0 / weight});
    }
  };
  add(sel.anode, Channel::Anode, sel.largest);
  add(sel.screen, Channel::Screen, sel.largestScreen);
  add(sel.grid, Channel::Grid, sel.largestGrid);
  return res;
}

// Runs the solver from `u`; false when it gave up.
bool Minimize(Problem& problem, Eigen::VectorXd& u) {
  Eigen::LevenbergMarquardt<Problem> lm(problem);
  lm.setMaxfev(2000);
  lm.setXtol(1e-12);
  lm.setFtol(1e-14);
  const auto status = lm.minimize(u);
  return status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters &&
         status != Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation;
}

double Norm(const Problem& problem, const Eigen::VectorXd& u, std::size_t n) {
  Eigen::VectorXd f(static_cast<long>(n));
  problem(u, f);
  return f.norm();
}

// The Cauchy loss by reweighting: each point's weight follows its residual
// against the robust spread of all of them, and the fit is made again until
// the weights settle.
void Reweight(Problem& problem, std::vector<Residual>& res, Eigen::VectorXd& u) {
  for (int round = 0; round < kReweightRounds; ++round) {
    for (Residual& r : res) r.robust = 1.0;
    Eigen::VectorXd f(static_cast<long>(res.size()));
    problem(u, f);
    std::vector<double> size(res.size());
    for (std::size_t i = 0; i < res.size(); ++i) size[i] = std::abs(f[static_cast<long>(i)]);
    // The median absolute residual as a deviation of normal errors; never
    // below what rounding leaves, so that exact data keep equal weights.
    const double spread = std::max(1.4826 * Median(size), 1e-9);
    const double width = kCauchyWidth * spread;
    for (std::size_t i = 0; i < res.size(); ++i) {
      const double t = size[i] / width;
      res[i].robust = std::sqrt(1.0 / (1.0 + t * t));
    }
    const Eigen::VectorXd before = u;
    if (!Minimize(problem, u)) {
      u = before;
      return;
    }
    if ((u - before).norm() < 1e-9 * (1.0 + before.norm())) return;
  }
}

std::string Name(Law law, int j) { return std::string(ParameterNames(law)[static_cast<std::size_t>(j)]); }

// The covariance of the free parameters at the optimum, s^2 (J'J)^-1, s^2
// the residuals' variance (their sum of squares over the degrees of
// freedom), and which of them the data cannot fix: those in a direction of
// J'J without curvature.
struct Covariance {
  Eigen::MatrixXd cov;
  Eigen::VectorXd scale;      // 1 / the length of each Jacobian column (0: the column is 0)
  std::vector<bool> unfixed;  // by free parameter
};

Covariance CovarianceAt(const Problem& problem, const std::vector<double>& values, const Eigen::VectorXd& u) {
  const std::size_t n = problem.residuals(), k = problem.free().size();
  Eigen::MatrixXd jac(static_cast<long>(n), static_cast<long>(k));
  problem.jacobian(values, nullptr, jac);
  Eigen::VectorXd f(static_cast<long>(n));
  problem(u, f);
  const double dof = static_cast<double>(n > k ? n - k : 1);
  const double variance = f.squaredNorm() / dof;
  Covariance c;
  // Columns scaled to unit length, so that the tolerance below means the same
  // for parameters of very different sizes.
  c.scale.resize(static_cast<long>(k));
  for (long j = 0; j < static_cast<long>(k); ++j) {
    const double len = jac.col(j).norm();
    c.scale[j] = len > 0 ? 1.0 / len : 0.0;
  }
  const Eigen::MatrixXd a = (jac * c.scale.asDiagonal()).transpose() * (jac * c.scale.asDiagonal());
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(a);
  const Eigen::VectorXd& lambda = eig.eigenvalues();
  const double tol = 1e-13 * std::max(lambda.maxCoeff(), 1e-300);
  Eigen::MatrixXd inv = Eigen::MatrixXd::Zero(static_cast<long>(k), static_cast<long>(k));
  c.unfixed.assign(k, false);
  for (long e = 0; e < static_cast<long>(k); ++e) {
    const Eigen::VectorXd v = eig.eigenvectors().col(e);
    if (lambda[e] > tol) {
      inv += v * v.transpose() / lambda[e];
    } else {
      for (long j = 0; j < static_cast<long>(k); ++j)
        if (std::abs(v[j]) > 1e-3) c.unfixed[static_cast<std::size_t>(j)] = true;
    }
  }
  c.cov = variance * c.scale.asDiagonal() * inv * c.scale.asDiagonal();
  return c;
}

// The free parameters' standard errors (infinite for one the data cannot
// fix) and correlations, in the places of the law's parameters.
void ErrorsAndCorrelations(const Covariance& c, const std::vector<int>& free, FitResult& out) {
  const std::size_t k = free.size();
  const auto cov = [&c](std::size_t a1, std::size_t a2) {
    return c.cov(static_cast<long>(a1), static_cast<long>(a2));
  };
  for (std::size_t a1 = 0; a1 < k; ++a1) {
    const auto i1 = static_cast<std::size_t>(free[a1]);
    const double se = std::sqrt(std::max(cov(a1, a1), 0.0));
    out.standardErrors[i1] = c.unfixed[a1] || c.scale[static_cast<long>(a1)] == 0 ? INFINITY : se;
    for (std::size_t a2 = 0; a2 < k; ++a2) {
      const auto i2 = static_cast<std::size_t>(free[a2]);
      const double d = std::sqrt(cov(a1, a1) * cov(a2, a2));
      out.correlation[i1][i2] = a1 == a2 ? 1.0 : (d > 0 ? cov(a1, a2) / d : NAN);
    }
  }
}

// What the user is told of parameters the data cannot fix or tell apart.
void WarnOfUnfixedAndCorrelated(const std::vector<bool>& unfixed, const std::vector<int>& free,
                                FitResult& out) {
  const std::size_t k = free.size();
  for (std::size_t a1 = 0; a1 < k; ++a1)
    if (unfixed[a1])
      out.warnings.push_back(Name(out.kind, free[a1]) +
                             " is not fixed by the data: other parameters can make up for any value of it.");
  for (std::size_t a1 = 0; a1 < k; ++a1)
    for (std::size_t a2 = a1 + 1; a2 < k; ++a2) {
      const double r =
          out.correlation[static_cast<std::size_t>(free[a1])][static_cast<std::size_t>(free[a2])];
      if (std::abs(r) > kCorrelationWarning)
        out.warnings.push_back(Name(out.kind, free[a1]) + " and " + Name(out.kind, free[a2]) +
                               " correlate at " + Figure(r, 4) +
                               ": the data hardly tell them apart, so each is less sure than its error says "
                               "alone.");
    }
}

// Standard errors and correlations from the Jacobian at the optimum and the
// scatter of the residuals; a held parameter has none (NaN).
void Uncertainty(const Problem& problem, const Eigen::VectorXd& u, FitResult& out) {
  const std::size_t all = out.values.size();
  out.standardErrors.assign(all, NAN);
  out.correlation.assign(all, std::vector<double>(all, NAN));
  for (std::size_t j = 0; j < all; ++j) out.correlation[j][j] = 1.0;
  if (problem.free().empty()) return;
  const Covariance c = CovarianceAt(problem, out.values, u);
  ErrorsAndCorrelations(c, problem.free(), out);
  WarnOfUnfixedAndCorrelated(c.unfixed, problem.free(), out);
}

// What the selection left out, as the result tells it; the points with
// currents no tube gives are named.
void NoteLeftOut(const Selected& sel, FitResult& out) {
  out.leftOut = sel.leftOut;
  out.absurd = sel.absurd;
  for (const std::string& p : sel.absurdPoints)
    out.warnings.push_back(p + " is no current a tube on the tracer can give (a damaged reading): left out.");
}

// Whether the selected points can fix the law's parameters: a few more
// points with anode current than the anode law has parameters, and more
// than it has well above cut-off.
Status EnoughPoints(Law law, const Family& family, const Selected& sel) {
  if (family.points.empty()) return Fail("There is no measured point to fit.");
  if (IsPentode(law) && sel.positiveGrid)
    return Fail("The pentode model has no grid current, and a \"+Vg mode\" family drives no screen.");
  if (!(sel.largest > 0)) return Fail("No anode current was measured: there is nothing to fit.");
  int conducting = 0;
  for (const FamilyPoint* p : sel.anode) conducting += p->ia > 0.05 * sel.largest ? 1 : 0;
  const std::size_t anodeParams = law == Law::Pentode ? 6 : law == Law::Dempwolf ? 4 : 5;
  if (sel.anode.size() < anodeParams + 3 || conducting < static_cast<int>(anodeParams) + 1)
    return Fail(
        "Too few points with anode current to fit the " + std::string(KindName(law)) + " model's " +
        std::to_string(ParameterNames(law).size()) + " parameters (" + std::to_string(conducting) +
        " measured" +
        (sel.leftOut ? ", " + std::to_string(sel.leftOut) + " left out at the compliance limit" : "") + ").");
  return Status::Ok();
}

// The anode law's start values and bounds, from the points.
Result<Start> LawStart(Law law, const Selected& sel) {
  switch (law) {
    case Law::Triode:
    case Law::TriodeGrid:
      return TriodeStart(sel);
    case Law::Pentode:
      return PentodeStart(sel);
    case Law::Dempwolf:
      break;
  }
  return DempwolfStart(sel);
}

// The solver moves the parameters that are not held, each inside its bounds.
Problem ProblemOf(Law law, std::vector<Residual>* res, const Start& start) {
  std::vector<int> free;
  std::vector<Bound> bounds;
  for (std::size_t j = 0; j < start.values.size(); ++j)
    if (!start.held[j]) {
      free.push_back(static_cast<int>(j));
      bounds.push_back(start.bounds[j]);
    }
  return Problem(law, res, start.values, std::move(free), std::move(bounds));
}

// The sharpness of the approach to cut-off (Koren's kp, Dempwolf's C) is
// the least certain start: a few starts, the best one kept. None when the
// solver gave up from every one.
std::optional<Eigen::VectorXd> BestOfStarts(Problem& problem, const Start& start) {
  std::optional<Eigen::VectorXd> best;
  double bestNorm = INFINITY;
  for (double factor : {0.3, 1.0, 3.0}) {
    std::vector<double> v = start.values;
    v[start.sharpness] *= factor;
    Eigen::VectorXd u = problem.unbounded(v);
    const bool ok = Minimize(problem, u);
    const double norm = Norm(problem, u, problem.residuals());
    if (ok && std::isfinite(norm) && norm < bestNorm) {
      bestNorm = norm;
      best = u;
    }
  }
  return best;
}

// A parameter on its bound, or an error above kDoubtfulRmsPercent, makes
// the model one not to be trusted, and the warnings say why.
void WarnOfDoubt(const Problem& problem, FitResult& out) {
  const std::vector<int>& free = problem.free();
  const std::vector<Bound>& bounds = problem.bounds();
  for (std::size_t j = 0; j < free.size(); ++j) {
    const double t = bounds[j].fraction(out.values[static_cast<std::size_t>(free[j])]);
    if (t < kOnBound || t > 1.0 - kOnBound) {
      out.doubtful = true;
      out.warnings.push_back(Name(out.kind, free[j]) + " = " +
                             Figure(out.values[static_cast<std::size_t>(free[j])], 5) + " is on its " +
                             (t < 0.5 ? "lower" : "upper") +
                             " bound: the data do not fix it, and the model is not to be trusted.");
    }
  }
  if (out.rmsPercent > kDoubtfulRmsPercent) {
    out.doubtful = true;
    out.warnings.push_back("The anode current's RMS error is " + Figure(out.rmsPercent, 3) +
                           " % of the largest current: the " + std::string(LawTitle(out.kind)) +
                           " does not describe this family.");
  }
  if (out.gridPoints > 0 && out.gridRmsPercent > kDoubtfulRmsPercent) {
    out.doubtful = true;
    out.warnings.push_back("The grid current's RMS error is " + Figure(out.gridRmsPercent, 3) +
                           " % of the largest grid current: the grid law does not describe it.");
  }
}

void ErrorFiguresOf(const Selected& sel, FitResult& out) {
  const Law law = out.kind;
  auto anodeError = [&](const FamilyPoint& p) { return ModelAnodeCurrent(law, out.values, p) - p.ia; };
  auto gridError = [&](const FamilyPoint& p) { return ModelCurrents(law, out.values, p).grid - p.is; };
  const ErrorFigures all = Errors(sel.anode, sel.largest, anodeError);
  out.rmsPercent = all.rms;
  out.maxPercent = all.max;
  for (std::size_t i = 0; i < sel.anode.size();) {
    std::vector<const FamilyPoint*> curve, grid;
    const int number = sel.anode[i]->curve;
    for (; i < sel.anode.size() && sel.anode[i]->curve == number; ++i) {
      curve.push_back(sel.anode[i]);
      if (HasGridCurrent(law) && sel.anode[i]->positiveGrid) grid.push_back(sel.anode[i]);
    }
    const ErrorFigures e = Errors(curve, sel.largest, anodeError);
    const ErrorFigures g = Errors(grid, sel.largestGrid, gridError);
    out.curves.push_back(
        {number, static_cast<int>(curve.size()), e.rms, e.max, static_cast<int>(grid.size()), g.rms, g.max});
  }
  if (IsPentode(law)) {
    out.screenPoints = static_cast<int>(sel.screen.size());
    out.largestScreenCurrent = sel.largestScreen;
    const ErrorFigures e = Errors(sel.screen, sel.largestScreen, [&](const FamilyPoint& p) {
      return ModelCurrents(law, out.values, p).screen - p.is;
    });
    out.screenRmsPercent = e.rms;
    out.screenMaxPercent = e.max;
  }
  if (!sel.grid.empty()) {
    out.gridPoints = static_cast<int>(sel.grid.size());
    out.largestGridCurrent = sel.largestGrid;
    const ErrorFigures e = Errors(sel.grid, sel.largestGrid, gridError);
    out.gridRmsPercent = e.rms;
    out.gridMaxPercent = e.max;
  }
}

}  // namespace

const char* WeightingName(Weighting w) {
  switch (w) {
    case Weighting::Relative:
      return "relative";
    case Weighting::Absolute:
      return "absolute";
    case Weighting::Robust:
      break;
  }
  return "robust";
}

bool WeightingFromName(std::string_view name, Weighting& w) {
  for (Weighting c : kWeightings)
    if (name == WeightingName(c)) {
      w = c;
      return true;
    }
  return false;
}

double FitResult::value(std::string_view name) const {
  const auto& names = ParameterNames(kind);
  for (std::size_t j = 0; j < names.size() && j < values.size(); ++j)
    if (names[j] == name) return values[j];
  return NAN;
}

Family Combined(const std::vector<Family>& families) {
  Family out;
  int offset = 0;
  for (const Family& f : families) {
    for (FamilyPoint p : f.points) {
      if (f.complianceAmps > 0) {
        const double limit = f.complianceAmps * (1.0 - 1e-6);
        p.cut = p.cut || p.ia >= limit || p.is >= limit;
      }
      p.curve += offset;
      out.points.push_back(p);
    }
    offset = out.curveCount();
  }
  return out;
}

double AppliedGridVolts(double setPoint, double gridCal) { return kx::AppliedGridVolts(setPoint, gridCal); }

namespace {

Result<Family> FamilyFromRegion(const AppState& s, int startRow, int measType) {
  const bool positiveGrid = IsPositiveGridType(measType);
  Family f;
  std::vector<double> heater;
  const MeasMatrix& mx = s.dblMeasMX;
  const double limitMa = circuit::ComplianceLimitMa(s.cboCompliance);
  for (const CurveSpan& c : WalkRegion(mx, startRow))
    for (int r = c.first; r <= c.last; ++r) {
      FamilyPoint p{c.ordinal,
                    mx(r, kColVa),
                    positiveGrid ? 0.0 : mx(r, kColVs),
                    AppliedGridVolts(mx(r, kColVg), s.dblCalVar[6]) + (positiveGrid ? mx(r, kColVs) : 0.0),
                    mx(r, kColIa) * kMilli,
                    mx(r, kColIs) * kMilli};
      p.positiveGrid = positiveGrid;
      // As the data files mark it: either channel at the limit cuts the point.
      p.cut = !WithinCompliance(mx(r, kColIa), mx(r, kColIs), limitMa);
      f.points.push_back(p);
      heater.push_back(mx(r, kColVf));
    }
  f.complianceAmps = limitMa * kMilli;
  return Checked(std::move(f), heater);
}

}  // namespace

Result<Family> FamilyFromMeasurement(const AppState& s) {
  return FamilyFromRegion(s, kMeasRegion, s.intMeasType);
}

Result<Family> FamilyFromStored(const AppState& s) {
  return FamilyFromRegion(s, kStoredRegion, s.intStoredMeasType);
}

Result<Family> FamilyFromData(const MeasuredData& data) {
  Family f;
  std::vector<double> heater;
  for (const MeasuredPoint& p : data.points) {
    FamilyPoint q{p.curve,       p.va,         p.vs, p.vgApplied ? *p.vgApplied : AppliedGridVolts(p.vg, 1.0),
                  p.ia * kMilli, p.is * kMilli};
    if (p.ig) {
      q.positiveGrid = true;
      q.vs = 0;
      q.is = *p.ig * kMilli;
    }
    q.cut = !p.withinCompliance;
    f.points.push_back(q);
    heater.push_back(p.vf);
  }
  return Checked(std::move(f), heater);
}

tubelaw::Currents ModelCurrents(ModelKind kind, std::span<const double> values, const FamilyPoint& at) {
  return tubelaw::Evaluate(kind, values, At(at));
}

double ModelAnodeCurrent(ModelKind kind, std::span<const double> values, const FamilyPoint& at) {
  return ModelCurrents(kind, values, at).anode;
}

FitResult FitModel(ModelKind kind, const Family& family, const FitOptions& options) {
  FitResult out;
  out.kind = kind;
  out.weighting = options.weighting;
  const Selected sel = UsablePoints(kind, family);
  NoteLeftOut(sel, out);
  if (const Status enough = EnoughPoints(kind, family, sel); !enough) {
    out.why = enough.error();
    return out;
  }
  auto start = LawStart(kind, sel);
  if (!start) {
    out.why = start.error();
    return out;
  }
  if (HasGridCurrent(kind)) AddGridStart(sel, *start, out.warnings);

  std::vector<Residual> res = Residuals(sel, options.weighting);
  Problem problem = ProblemOf(kind, &res, *start);
  std::optional<Eigen::VectorXd> best = BestOfStarts(problem, *start);
  if (!best) {
    out.evaluations = problem.evaluations;
    out.why =
        "The fit did not converge: the family does not follow the " + std::string(KindName(kind)) + " model.";
    return out;
  }
  if (options.weighting == Weighting::Robust) Reweight(problem, res, *best);
  out.evaluations = problem.evaluations;
  out.values = problem.params(*best);
  out.held = start->held;
  out.fitted = true;
  out.points = static_cast<int>(sel.anode.size());
  out.largestCurrent = sel.largest;
  ErrorFiguresOf(sel, out);
  Uncertainty(problem, *best, out);
  WarnOfDoubt(problem, out);
  return out;
}

std::vector<FitResult> FitAllLaws(const Family& family, const FitOptions& options) {
  std::vector<FitResult> out;
  out.reserve(tubelaw::kLaws.size());
  for (Law law : tubelaw::kLaws) out.push_back(FitModel(law, family, options));
  return out;
}

}  // namespace kx::model
