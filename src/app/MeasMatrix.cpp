/*
 * Checks matrix indexes and splits a region's rows into curves by the number in column 0.
 * WalkRegion takes its limit from RegionLastRow and reads rows through CurveNumberAt, so a zeroed
 * row, the marker -1 or a NaN (clamped to 0) ends the walk early.
 */
#include "app/MeasMatrix.h"

#include <cmath>
#include <stdexcept>

#include "app/NumberText.h"

namespace kx {

double& MeasMatrix::operator()(int row, int col) {
  if (row < 0 || row >= kMatrixRows || col < 0 || col >= kMatrixCols)
    throw std::out_of_range("measurement matrix index");
  return m_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

double MeasMatrix::operator()(int row, int col) const {
  if (row < 0 || row >= kMatrixRows || col < 0 || col >= kMatrixCols)
    throw std::out_of_range("measurement matrix index");
  return m_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

int RegionLastRow(int startRow) {
  if (startRow < kStoredRegion) return kStoredRegion - 1;
  if (startRow < kFitRegion) return kFitRegion - 1;
  return kMatrixRows - 1;
}

int CurveNumberAt(const MeasMatrix& mx, int row) { return ToInt32Clamped(mx(row, kColCurve)); }

std::vector<CurveSpan> WalkRegion(const MeasMatrix& mx, int startRow) {
  std::vector<CurveSpan> curves;
  const int last = RegionLastRow(startRow);
  for (int r = startRow; r <= last; ++r) {
    const int n = CurveNumberAt(mx, r);
    if (n <= 0) break;
    // Only neighbouring rows are compared: the numbers 1, 1, 2, 1, 0 give three spans, the last
    // with ordinal 3 and number 1.
    if (curves.empty() || curves.back().number != n) {
      curves.push_back(CurveSpan{static_cast<int>(curves.size()) + 1, n, r, r});
    } else {
      curves.back().last = r;
    }
  }
  return curves;
}

}  // namespace kx
