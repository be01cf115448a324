#include "graph/Regression.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/NumberText.h"

namespace kx {

namespace {

// A measured curve has at most 1001 points: room for one without growing.
constexpr std::size_t kReservedPoints = 1024;
// A column whose part independent of the lower-degree columns is below this
// fraction of its length carries no information the rounding did not make:
// the system is treated as singular at that degree.
constexpr double kRankTolerance = 64 * std::numeric_limits<double>::epsilon();

}  // namespace

RegressionError::RegressionError(std::int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

RegressionObject::RegressionObject() {
  xs_.reserve(kReservedPoints);
  ys_.reserve(kReservedPoints);
  Init();
  lngDegree_ = 2;
}

void RegressionObject::Init() {
  blnSolved_ = false;
  usedDegree_ = -1;
  xs_.clear();
  ys_.clear();
  cheb_.fill(0.0);
  dblCoeff_.fill(0.0);
  distinctX_ = 0;
}

void RegressionObject::Degree(std::int32_t NewVal) {
  if (NewVal < 0 || NewVal > kMaxDegree) {
    throw RegressionError(kInvalidDegreeError, "RegressionObject",
                          std::to_string(NewVal) + " is an invalid property value! Use 0<= Degree <= " +
                              std::to_string(kMaxDegree));
  }
  Init();
  lngDegree_ = NewVal;
}

std::int32_t RegressionObject::XYCount() const { return ToInt32Clamped(static_cast<double>(xs_.size())); }

void RegressionObject::XYAdd(double NewX, double NewY) {
  blnSolved_ = false;
  xs_.push_back(NewX);
  ys_.push_back(NewY);
  // Distinct x values are counted up to the degree + 1, all that a solve can use.
  if (distinctX_ <= lngDegree_) {
    bool seen = false;
    for (int i = 0; i < distinctX_ && !seen; ++i) seen = xSeen_[static_cast<std::size_t>(i)] == NewX;
    if (!seen) xSeen_[static_cast<std::size_t>(distinctX_++)] = NewX;
  }
}

// Least squares at degree n over the mapped points: the columns T_0..T_n of
// the points are reduced by Householder reflections to a triangle R, the same
// reflections applied to y, and R c = (Q^T y)(0..n) solved for the Chebyshev
// coefficients. False when a column turns out dependent on the ones before.
bool RegressionObject::SolveAt(int n) {
  const std::size_t rows = xs_.size();
  const std::size_t cols = static_cast<std::size_t>(n) + 1;
  basis_.assign(rows * cols, 0.0);
  const auto a = [this, rows](std::size_t i, std::size_t j) -> double& { return basis_[j * rows + i]; };
  for (std::size_t i = 0; i < rows; ++i) {
    const double t = MappedX(xs_[i]);
    a(i, 0) = 1.0;
    if (cols > 1) a(i, 1) = t;
    for (std::size_t j = 2; j < cols; ++j) a(i, j) = 2.0 * t * a(i, j - 1) - a(i, j - 2);
  }
  rhs_.assign(ys_.begin(), ys_.end());

  for (std::size_t k = 0; k < cols; ++k) {
    double above = 0.0;  // squared length of the column's rows 0..k-1
    double tail = 0.0;   // and of its rows k+1..
    for (std::size_t i = 0; i < k; ++i) above += a(i, k) * a(i, k);
    for (std::size_t i = k + 1; i < rows; ++i) tail += a(i, k) * a(i, k);
    const double akk = a(k, k);
    const double norm = std::sqrt(akk * akk + tail);
    const double length = std::sqrt(above + akk * akk + tail);
    if (!(norm > kRankTolerance * length)) return false;
    // Reflect rows k.. of column k onto -sign(a_kk) norm e_k; v = column - alpha e_k.
    const double alpha = akk > 0.0 ? -norm : norm;
    const double vk = akk - alpha;
    const double vv = vk * vk + tail;
    const auto reflect = [&](auto&& at) {
      double d = vk * at(k);
      for (std::size_t i = k + 1; i < rows; ++i) d += a(i, k) * at(i);
      d = 2.0 * d / vv;
      at(k) -= d * vk;
      for (std::size_t i = k + 1; i < rows; ++i) at(i) -= d * a(i, k);
    };
    for (std::size_t j = k + 1; j < cols; ++j) reflect([&](std::size_t i) -> double& { return a(i, j); });
    reflect([this](std::size_t i) -> double& { return rhs_[i]; });
    a(k, k) = alpha;
  }

  cheb_.fill(0.0);
  for (std::size_t r = cols; r-- > 0;) {
    double s = rhs_[r];
    for (std::size_t j = r + 1; j < cols; ++j) s -= a(r, j) * cheb_[j];
    const double c = s / a(r, r);
    if (!std::isfinite(c)) return false;
    cheb_[r] = c;
  }
  return true;
}

// The Chebyshev series turned into powers of x, in extended precision:
// first into powers of t, then t = (x - center) / halfWidth expanded.
void RegressionObject::ToPowers() {
  using Wide = long double;
  const int n = usedDegree_;
  std::array<Wide, kUnknowns> inT{};
  // T_j in powers of t by T_{j+1} = 2 t T_j - T_{j-1}; integer coefficients, exact.
  std::array<Wide, kUnknowns + 1> before{}, tj{}, after{};
  tj[0] = 1;
  for (int j = 0; j <= n; ++j) {
    for (int e = 0; e <= j; ++e)
      inT[static_cast<std::size_t>(e)] +=
          cheb_[static_cast<std::size_t>(j)] * tj[static_cast<std::size_t>(e)];
    after.fill(0);
    const Wide twice = j == 0 ? 1 : 2;  // T_1 = t
    for (int e = 0; e <= j; ++e)
      after[static_cast<std::size_t>(e) + 1] = twice * tj[static_cast<std::size_t>(e)];
    for (int e = 0; e < j; ++e) after[static_cast<std::size_t>(e)] -= before[static_cast<std::size_t>(e)];
    before = tj;
    tj = after;
  }
  // (x - c)^k / h^k = sum over e of binom(k, e) x^e (-c)^(k-e) / h^k.
  const Wide c = center_;
  const Wide h = halfWidth_;
  std::array<Wide, kUnknowns> inX{};
  std::array<Wide, kUnknowns> binom{};  // row k of Pascal's triangle
  Wide hk = 1;
  for (int k = 0; k <= n; ++k) {
    for (int e = k; e > 0; --e) binom[static_cast<std::size_t>(e)] += binom[static_cast<std::size_t>(e) - 1];
    binom[0] = 1;
    Wide negC = 1;  // (-c)^(k-e), built from e = k down
    for (int e = k; e >= 0; --e) {
      inX[static_cast<std::size_t>(e)] +=
          inT[static_cast<std::size_t>(k)] * binom[static_cast<std::size_t>(e)] * negC / hk;
      negC *= -c;
    }
    hk *= h;
  }
  for (int e = 0; e <= n; ++e)
    dblCoeff_[static_cast<std::size_t>(e)] = static_cast<double>(inX[static_cast<std::size_t>(e)]);
}

// Solves at the requested degree, lowered to the number of points minus 1 and
// to the number of distinct x values minus 1 (fewer distinct x values than
// unknowns leave the fit undetermined). A column that rounding alone keeps
// apart from the others solves again one degree lower, so the coefficients
// always belong to one complete solve. Points that are not finite give the
// zero polynomial.
void RegressionObject::Recompute() {
  int n = lngDegree_;
  const std::int32_t count = XYCount();
  if (count <= n) n = count - 1;
  if (distinctX_ <= n) n = distinctX_ - 1;
  cheb_.fill(0.0);
  dblCoeff_.fill(0.0);
  usedDegree_ = -1;
  center_ = 0.0;
  halfWidth_ = 1.0;
  if (n < 0) return;
  blnSolved_ = true;
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!std::all_of(xs_.begin(), xs_.end(), finite) || !std::all_of(ys_.begin(), ys_.end(), finite)) {
    usedDegree_ = 0;
    return;
  }
  const auto [lo, hi] = std::minmax_element(xs_.begin(), xs_.end());
  // Halving first keeps the centre and the half width finite for any span.
  center_ = *lo / 2 + *hi / 2;
  halfWidth_ = *hi / 2 - *lo / 2;
  if (!(halfWidth_ > 0.0)) halfWidth_ = 1.0;  // one distinct x: a constant
  for (; n >= 0; --n) {
    if (SolveAt(n)) {
      usedDegree_ = n;
      ToPowers();
      return;
    }
  }
  cheb_.fill(0.0);
  usedDegree_ = 0;
}

std::int32_t RegressionObject::EffectiveDegree() {
  if (!blnSolved_) Recompute();
  return usedDegree_;
}

double RegressionObject::Coeff(std::int32_t Exponent) {
  if (!blnSolved_) Recompute();
  const std::int64_t e = Exponent < 0 ? -static_cast<std::int64_t>(Exponent) : Exponent;
  if (e > usedDegree_) return 0.0;
  return dblCoeff_[static_cast<std::size_t>(e)];
}

double RegressionObject::RegVal(double x) {
  if (!blnSolved_) Recompute();
  if (usedDegree_ < 0) return 0.0;
  // Clenshaw's recurrence for the sum of cheb_(j) T_j(t).
  const double t = MappedX(x);
  double b1 = 0.0;
  double b2 = 0.0;
  for (int j = usedDegree_; j >= 1; --j) {
    const double b0 = cheb_[static_cast<std::size_t>(j)] + 2.0 * t * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return cheb_[0] + t * b1 - b2;
}

double RegressionObject::RegSlope(double x) {
  if (!blnSolved_) Recompute();
  if (usedDegree_ < 1) return 0.0;
  // T_j and its derivative by their three-term recurrences:
  // T'_j = 2 T_{j-1} + 2 t T'_{j-1} - T'_{j-2}.
  const double t = MappedX(x);
  double tPrev = 1.0, tCur = t;
  double dPrev = 0.0, dCur = 1.0;
  double slope = cheb_[1];
  for (int j = 2; j <= usedDegree_; ++j) {
    const double tNext = 2.0 * t * tCur - tPrev;
    const double dNext = 2.0 * tCur + 2.0 * t * dCur - dPrev;
    slope += cheb_[static_cast<std::size_t>(j)] * dNext;
    tPrev = tCur;
    tCur = tNext;
    dPrev = dCur;
    dCur = dNext;
  }
  return slope / halfWidth_;
}

}  // namespace kx
