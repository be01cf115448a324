#pragma once
// Least-squares polynomial of degree 0..25 over points added one at a time.
// The points are kept; the fit is solved lazily, the first time it is asked
// for after a change. The solve maps x onto [-1, 1] and fits in the Chebyshev
// basis there with a Householder QR factorisation, so even at degree 25 over
// a 0..300 V sweep the polynomial is the least-squares polynomial of the
// points to within a few units in the last digit of its values and slopes.
// (Normal equations in powers of volts lose every digit long before that.)

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {

// The error raised by RegressionObject: a number, the source and a text.
class RegressionError : public std::runtime_error {
 public:
  RegressionError(std::int32_t number, std::string source, std::string description);
  std::int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  std::int32_t number_;
  std::string source_;
  std::string description_;
};

class RegressionObject {
 public:
  static constexpr std::int32_t kMaxDegree = 25;
  static constexpr std::int32_t kInvalidDegreeError = 6000;

  RegressionObject();

  // Forgets every point; the degree stays.
  void Init();
  std::int32_t Degree() const { return lngDegree_; }
  // 0..25: discards the points and sets the degree. Anything else throws
  // RegressionError 6000 and leaves the object as it was.
  void Degree(std::int32_t NewVal);
  // Number of points added since the last Init.
  std::int32_t XYCount() const;
  void XYAdd(double NewX, double NewY);
  // Coefficient of x to the power |Exponent|; 0 above the degree used. The
  // power form of a high-degree polynomial over a wide x range is itself
  // ill-conditioned (its terms cancel to many digits), so values and slopes
  // are best taken from RegVal and RegSlope.
  double Coeff(std::int32_t Exponent);
  // Value of the fitted polynomial at x; 0 without points.
  double RegVal(double x);
  // Slope of the fitted polynomial at x (dy/dx); 0 without points.
  double RegSlope(double x);
  // Degree of the polynomial actually solved: the requested degree, lowered
  // to the number of points minus 1 and the number of distinct x values
  // minus 1, and lowered further while the system is numerically singular.
  // -1 without points.
  std::int32_t EffectiveDegree();

 private:
  static constexpr int kUnknowns = kMaxDegree + 1;
  void Recompute();
  bool SolveAt(int n);
  void ToPowers();
  double MappedX(double x) const { return (x - center_) / halfWidth_; }

  std::int32_t lngDegree_ = 2;
  bool blnSolved_ = false;
  int usedDegree_ = -1;
  int distinctX_ = 0;
  std::array<double, kUnknowns> xSeen_{};
  std::vector<double> xs_;
  std::vector<double> ys_;
  // x = center_ + halfWidth_ t maps the points onto t in [-1, 1].
  double center_ = 0.0;
  double halfWidth_ = 1.0;
  // The fit: sum of cheb_(j) T_j(t), and the same polynomial in powers of x.
  std::array<double, kUnknowns> cheb_{};
  std::array<double, kUnknowns> dblCoeff_{};
  // Scratch of the solve, kept to reuse its storage from curve to curve.
  std::vector<double> basis_;
  std::vector<double> rhs_;
};

}  // namespace kx
