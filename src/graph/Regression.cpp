#include "graph/Regression.h"

#include <cmath>
#include <utility>

#include "app/NumberText.h"

namespace kx {

RegressionError::RegressionError(std::int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

RegressionObject::RegressionObject() {
  Init();
  lngDegree_ = 2;
}

void RegressionObject::Init() {
  blnSolved_ = false;
  usedDegree_ = -1;
  dblSumX_.fill(0.0);
  dblSumYX_.fill(0.0);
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

std::int32_t RegressionObject::XYCount() const { return ToInt32Clamped(dblSumX_[0]); }

void RegressionObject::XYAdd(double NewX, double NewY) {
  const int d = lngDegree_;
  blnSolved_ = false;
  dblSumX_[0] += 1.0;
  dblSumYX_[0] += NewY;
  // Distinct x values are counted up to the degree + 1, all that a solve can use.
  if (distinctX_ <= d) {
    bool seen = false;
    for (int i = 0; i < distinctX_ && !seen; ++i) seen = xSeen_[static_cast<std::size_t>(i)] == NewX;
    if (!seen) xSeen_[static_cast<std::size_t>(distinctX_++)] = NewX;
  }
  double t = 1.0;
  for (int i = 1; i <= d; ++i) {
    t *= NewX;
    dblSumX_[static_cast<std::size_t>(i)] += t;
    dblSumYX_[static_cast<std::size_t>(i)] += NewY * t;
  }
  for (int i = d + 1; i <= 2 * d; ++i) {
    t *= NewX;
    dblSumX_[static_cast<std::size_t>(i)] += t;
  }
}

void RegressionObject::LoadMatrix(int n) {
  for (int i = 0; i <= n; ++i) {
    auto& row = dblNormal_[static_cast<std::size_t>(i)];
    for (int j = 0; j <= n; ++j) row[static_cast<std::size_t>(j)] = dblSumX_[static_cast<std::size_t>(i + j)];
    row[static_cast<std::size_t>(n + 1)] = dblSumYX_[static_cast<std::size_t>(i)];
  }
}

// Gaussian elimination with partial pivoting (ties keep the lowest row), then
// back substitution. Returns false, with every coefficient 0, on a zero pivot
// or when the arithmetic leaves the finite numbers (overflowing powers).
bool RegressionObject::EliminateAndSolve(int n) {
  auto& a = dblNormal_;
  const auto at = [&a](int r, int c) -> double& {
    return a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  };
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k <= n + 1; ++k)
      if (!std::isfinite(at(i, k))) return false;

  for (int i = 0; i <= n; ++i) {
    if (i < n) {
      int g = i;
      double best = std::fabs(at(i, i));
      for (int j = i + 1; j <= n; ++j) {
        const double v = std::fabs(at(j, i));
        if (v > best) {
          best = v;
          g = j;
        }
      }
      if (g > i)
        for (int k = i; k <= n + 1; ++k) std::swap(at(i, k), at(g, k));
    }
    const double pivot = at(i, i);
    if (pivot == 0.0 || !std::isfinite(pivot)) {
      dblCoeff_.fill(0.0);
      return false;
    }
    for (int j = i + 1; j <= n; ++j) {
      const double f = at(j, i) / pivot;
      at(j, i) = 0.0;
      for (int k = i + 1; k <= n + 1; ++k) at(j, k) -= f * at(i, k);
    }
  }

  for (int r = n; r >= 0; --r) {
    double s = at(r, n + 1);
    for (int i = r + 1; i <= n; ++i) s -= at(r, i) * dblCoeff_[static_cast<std::size_t>(i)];
    const double c = s / at(r, r);
    if (!std::isfinite(c)) {
      dblCoeff_.fill(0.0);
      return false;
    }
    dblCoeff_[static_cast<std::size_t>(r)] = c;
  }
  return true;
}

// Solves at the requested degree, lowered to the number of points minus 1 and
// to the number of distinct x values minus 1 (fewer distinct x values than
// unknowns make the normal equations singular, which rounding would hide
// behind a tiny pivot and a wildly swinging curve). A zero pivot or an
// overflow solves again one degree lower, so the coefficients always belong
// to one complete solve. The constant fit needs only the count and the sum of
// y and succeeds unless the y values themselves are not finite; then the fit
// is the zero polynomial.
void RegressionObject::Recompute() {
  int n = lngDegree_;
  const std::int32_t count = XYCount();
  if (count <= n) n = count - 1;
  if (distinctX_ <= n) n = distinctX_ - 1;
  dblCoeff_.fill(0.0);
  usedDegree_ = -1;
  if (n < 0) return;
  for (; n >= 0; --n) {
    LoadMatrix(n);
    if (EliminateAndSolve(n)) {
      usedDegree_ = n;
      blnSolved_ = true;
      return;
    }
  }
  dblCoeff_.fill(0.0);
  usedDegree_ = 0;
  blnSolved_ = true;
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
  double sum = 0.0;
  double p = 1.0;
  for (int i = 0; i <= usedDegree_; ++i) {
    sum += dblCoeff_[static_cast<std::size_t>(i)] * p;
    p *= x;
  }
  return sum;
}

}  // namespace kx
