#pragma once
// Reading back the measured data the program writes: the measurement-matrix
// file (*.kxd, "Save Measurement Matrix") and the CSV file ("Save CSV").
// A file is taken whole or not at all: the first damaged line refuses it, and
// the error names that line.

#include <optional>
#include <string>
#include <vector>

#include "app/MeasMatrix.h"

namespace kx {

// One measured point, in the units the program shows.
struct MeasuredPoint {
  int curve = 0;                          // 1 for the first curve of the file
  int point = 0;                          // 1 for the first point of its curve
  double va = 0, vs = 0, vg = 0, vf = 0;  // V
  double ia = 0, is = 0;                  // mA
  // What CSV files from this version on also hold (empty in older files):
  // the control grid's voltage to the cathode as the instrument applied it
  // (after the grid's steps and calibration; in the "+Vg mode" types the
  // positive grid included), and the grid current (mA) where the screen
  // channel measured it ("+Vg mode").
  std::optional<double> vgApplied = std::nullopt, ig = std::nullopt;
  bool withinCompliance = true;  // false: the current reached the compliance limit
  friend bool operator==(const MeasuredPoint&, const MeasuredPoint&) = default;
};

// The grid voltage the instrument applies for a set point: it sets the grid
// in steps of 50/1023 V, flooring the set point's step count; `gridCal` is the
// grid's calibration factor (not above 0: neutral).
double AppliedGridVolts(double setPoint, double gridCal);
// Whether a point's currents (mA) stayed below the compliance limit (mA; 0:
// no limit). A current at the limit was cut by it.
bool WithinCompliance(double iaMa, double isMa, double limitMa);

enum class MeasuredFormat { MeasMatrix, Csv };

struct MeasuredData {
  MeasuredFormat format = MeasuredFormat::MeasMatrix;
  // Decimals every value was cut to when the file was written: 2 for the
  // measurement-matrix file, -1 for the CSV file (exact values).
  int decimals = 2;
  // The stepping variable ("Vg", "Va", ...) and its value for each curve, in
  // curve order. Only the CSV file holds them; empty when not known.
  std::string steppingName;
  std::vector<double> steppingValues;
  std::vector<MeasuredPoint> points;  // in file order: curve by curve

  int curveCount() const { return points.empty() ? 0 : points.back().curve; }
};

struct DataReadError {
  int line = 0;  // 1 for the first line; 0 when the file as a whole is at fault
  std::string message;
  // "line 7: ..." or the message alone.
  std::string text() const;
};

// The columns a CSV file ends with from this version on, after Curve, Point,
// the stepping value, Va, Vs, Vg, Vf, Ia and Is.
inline constexpr const char* kCsvExtraFields[] = {"Vg applied (V)", "Within compliance", "Ig (mA)"};
inline constexpr std::size_t kCsvFields = 12;

// At most as many points as the current region of the matrix holds.
inline constexpr int kMaxMeasuredPoints = kStoredRegion - kMeasRegion;

// Parses the text of a measurement-matrix or CSV file (told apart by their
// first line). Empty with the reason in `error` when the text is neither or is
// damaged anywhere.
std::optional<MeasuredData> ReadMeasuredText(const std::string& text, DataReadError& error);
// The same for a file on disk; a file that cannot be read is an error of line 0.
std::optional<MeasuredData> ReadMeasuredFile(const std::string& path, DataReadError& error);

// Puts the points into the current region of the matrix as a finished
// measurement (curve numbers positive, a 0 row after the last point) and
// empties the fits; the stored copy is kept.
void PutIntoMatrix(const MeasuredData& data, MeasMatrix& mx);

}  // namespace kx
