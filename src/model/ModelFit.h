#pragma once
// Fitting Koren's models to a measured family of curves: weighted nonlinear
// least squares over every measured point (the anode current of a triode; the
// anode and screen currents of a pentode), with bounds and start values taken
// from the data.

#include <optional>
#include <string>
#include <vector>

#include "app/State.h"
#include "export/DataReader.h"
#include "model/Koren.h"

namespace kx::model {

// One measured point in volts and amperes, at the voltages the tube had.
struct FamilyPoint {
  int curve = 0;                  // 1 for the first curve
  double va = 0, vs = 0, vg = 0;  // V
  double ia = 0, is = 0;          // A
};

struct Family {
  std::vector<FamilyPoint> points;  // curve by curve
  // Currents at or above this limit were cut by the instrument's compliance
  // and are left out of the fit (0: no limit known).
  double complianceAmps = 0;
  int curveCount() const { return points.empty() ? 0 : points.back().curve; }
};

// The grid voltage the instrument applies for a set point: it sets the grid
// in steps of 50/1023 V, flooring the set point's step count; `gridCal` is the
// grid's calibration factor.
double AppliedGridVolts(double setPoint, double gridCal);

// The program's current measurement as a family. Empty with the reason when
// it cannot be one: no measured point, a positive-grid or heater measurement.
std::optional<Family> FamilyFromMeasurement(const AppState& s, std::string& why);
// A data file read back. Its grid set points become the voltages an
// instrument with neutral grid calibration applies.
std::optional<Family> FamilyFromData(const MeasuredData& data, std::string& why);

struct CurveError {
  int curve = 0;
  int points = 0;
  double rmsPercent = 0, maxPercent = 0;  // of the family's largest current
};

struct FitResult {
  bool fitted = false;
  std::string why;  // when not fitted: what the user is told
  ModelKind kind = ModelKind::Triode;
  KorenParams params;
  int points = 0;             // anode points fitted
  int leftOut = 0;            // points left out at the compliance limit
  double largestCurrent = 0;  // A: the largest anode current fitted
  // Anode current error in % of the largest current, over all points and per curve.
  double rmsPercent = 0, maxPercent = 0;
  std::vector<CurveError> curves;
  // Pentode: the screen current, fitted where the anode is at or above the
  // screen voltage (below it the screen takes current from the anode, which
  // the model does not describe).
  int screenPoints = 0;
  double largestScreenCurrent = 0;
  double screenRmsPercent = 0, screenMaxPercent = 0;
  int evaluations = 0;  // of the model over all points, for the benchmarks
};

FitResult FitModel(ModelKind kind, const Family& family);

// The model's anode current (A) at a point's voltages.
double ModelAnodeCurrent(ModelKind kind, const KorenParams& p, const FamilyPoint& at);

}  // namespace kx::model
