#pragma once
// Least-squares polynomial of degree 0..25 over points added one at a time.
// Only running sums of powers are kept; the coefficients are solved lazily
// from the normal equations (Gaussian elimination with partial pivoting) the
// first time one is asked for after a change.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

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
  // Coefficient of x to the power |Exponent|; 0 above the degree used.
  double Coeff(std::int32_t Exponent);
  // Value of the fitted polynomial at x; 0 without points.
  double RegVal(double x);
  // Degree of the polynomial actually solved: the requested degree, lowered
  // to the number of points minus 1 and the number of distinct x values
  // minus 1, and lowered further while the system is singular or overflows.
  // -1 without points.
  std::int32_t EffectiveDegree();

 private:
  static constexpr int kUnknowns = kMaxDegree + 1;
  void Recompute();
  void LoadMatrix(int n);
  bool EliminateAndSolve(int n);

  std::int32_t lngDegree_ = 2;
  bool blnSolved_ = false;
  int usedDegree_ = -1;
  int distinctX_ = 0;
  std::array<double, kUnknowns> xSeen_{};
  std::array<double, 2 * kMaxDegree + 1> dblSumX_{};
  std::array<double, kUnknowns> dblSumYX_{};
  std::array<std::array<double, kUnknowns + 1>, kUnknowns> dblNormal_{};
  std::array<double, kUnknowns> dblCoeff_{};
};

}  // namespace kx
