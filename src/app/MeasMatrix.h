#pragma once
// The measurement matrix dblMeasMX: 3001 rows by 7 columns. Rows 0..999 hold
// the current measurement, 1000..1999 the stored copy, 2000..3000 the fits.

#include <array>
#include <cstdint>
#include <vector>

namespace kx {

inline constexpr int kMatrixRows = 3001;
inline constexpr int kMatrixCols = 7;
inline constexpr int kMeasRegion = 0;
inline constexpr int kStoredRegion = 1000;
inline constexpr int kFitRegion = 2000;
inline constexpr double kEndMarker = -1.0;

// Columns.
inline constexpr int kColCurve = 0;
inline constexpr int kColIa = 1;
inline constexpr int kColIs = 2;
inline constexpr int kColVf = 3;
inline constexpr int kColVg = 4;
inline constexpr int kColVs = 5;
inline constexpr int kColVa = 6;

class MeasMatrix {
 public:
  MeasMatrix() { clear(); }
  void clear() {
    for (auto& r : m_) r.fill(0.0);
  }
  // Checked access: a row or column outside the matrix is a programming error
  // and throws std::out_of_range instead of touching memory it does not own.
  double& operator()(int row, int col);
  double operator()(int row, int col) const;
  friend bool operator==(const MeasMatrix&, const MeasMatrix&) = default;

 private:
  std::array<std::array<double, kMatrixCols>, kMatrixRows> m_;
};

// Writes one point into a row, in the matrix's column order. A point is
// anything with the fields curve, ia, is (mA), vf, vg, vs and va (V).
template <class Point>
void PutPointInRow(MeasMatrix& mx, int row, const Point& p) {
  mx(row, kColCurve) = p.curve;
  mx(row, kColIa) = p.ia;
  mx(row, kColIs) = p.is;
  mx(row, kColVf) = p.vf;
  mx(row, kColVg) = p.vg;
  mx(row, kColVs) = p.vs;
  mx(row, kColVa) = p.va;
}

// Last row of the region that starts at `startRow` (999, 1999 or 3000).
int RegionLastRow(int startRow);

// Empties the region that starts at `startRow` and puts the points into it,
// in order, as many as it holds; the zero row after them ends the region.
template <class Points>
void PutPointsInRegion(MeasMatrix& mx, int startRow, const Points& points) {
  const int last = RegionLastRow(startRow);
  for (int row = startRow; row <= last; ++row)
    for (int col = 0; col < kMatrixCols; ++col) mx(row, col) = 0;
  int row = startRow;
  for (const auto& p : points) {
    if (row > last) break;
    PutPointInRow(mx, row++, p);
  }
}

// Column 0 of a row as a curve number: rounded to the nearest integer, a half
// to the even neighbour.
int CurveNumberAt(const MeasMatrix& mx, int row);

// One curve found by walking a region.
struct CurveSpan {
  int ordinal;  // 1 for the first curve of the region
  int number;   // its curve number (column 0, rounded)
  int first;    // first row
  int last;     // last row (inclusive)
  int points() const { return last - first + 1; }
};

// Walks a region the way every reader of results does: from its first row,
// while column 0 rounded is greater than 0 and the region has rows left; a new
// curve starts where the curve number changes.
std::vector<CurveSpan> WalkRegion(const MeasMatrix& mx, int startRow);

}  // namespace kx
