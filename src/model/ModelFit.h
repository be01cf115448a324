#pragma once
// Fitting the tube laws to measured families of curves: weighted nonlinear
// least squares over every measured point (the anode current; a pentode's
// screen current; the grid current of the "+Vg mode" families for the laws
// that have one), with bounds and start values taken from the data, and the
// standard errors and correlations of the parameters at the optimum.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/Result.h"
#include "app/State.h"
#include "export/DataReader.h"
#include "model/Koren.h"

namespace kx::model {

// One measured point in volts and amperes, at the voltages the tube had.
struct FamilyPoint {
  int curve = 0;                  // 1 for the first curve
  double va = 0, vs = 0, vg = 0;  // V; vg the control grid's whole voltage to the cathode
  double ia = 0, is = 0;          // A
  // Measured with the grid driven from the screen output ("+Vg mode"): `is`
  // is the grid current, and there is no screen.
  bool positiveGrid = false;
  // Cut by the instrument's compliance limit: left out of the fit.
  bool cut = false;
};

struct Family {
  std::vector<FamilyPoint> points;  // curve by curve
  // Currents at or above this limit were cut by the instrument's compliance
  // and are left out of the fit (0: no limit known, or marked point by point).
  double complianceAmps = 0;
  int curveCount() const { return points.empty() ? 0 : points.back().curve; }
};

// Families of the same tube as one: the curves of each after those before.
Family Combined(const std::vector<Family>& families);

// The grid voltage the instrument applies for a set point (see export's).
double AppliedGridVolts(double setPoint, double gridCal);

// The program's current measurement as a family; the reason when
// it cannot be one: no measured point, a heater measurement. In the "+Vg
// mode" types the grid is the positive grid (the screen column) plus the
// applied grid voltage, and the screen current is the grid current.
Result<Family> FamilyFromMeasurement(const AppState& s);
// The stored copy of a measurement, as the type it was measured with.
Result<Family> FamilyFromStored(const AppState& s);
// A data file read back. Where the file holds the applied grid voltage, the
// compliance marks and the grid current (CSV files from this version on),
// those are taken; an older file's grid set points become the voltages an
// instrument with neutral grid calibration applies.
Result<Family> FamilyFromData(const MeasuredData& data);

// How the points' errors are weighed against each other.
enum class Weighting {
  Relative,  // each relative to its own current (with a floor near cut-off)
  Absolute,  // in amperes: plain least squares
  Robust,    // relative, with a Cauchy loss: a few wild points do not move the fit
};
inline constexpr Weighting kWeightings[] = {Weighting::Relative, Weighting::Absolute, Weighting::Robust};
const char* WeightingName(Weighting w);  // "relative", "absolute", "robust"
bool WeightingFromName(std::string_view name, Weighting& w);

struct FitOptions {
  Weighting weighting = Weighting::Relative;
};

struct CurveError {
  int curve = 0;
  int points = 0;
  double rmsPercent = 0, maxPercent = 0;  // of the family's largest current
  // The grid current of a "+Vg mode" curve, in % of the largest grid current
  // (laws with grid current only; 0 points otherwise).
  int gridPoints = 0;
  double gridRmsPercent = 0, gridMaxPercent = 0;
};

struct FitResult {
  bool fitted = false;
  std::string why;  // when not fitted: what the user is told
  ModelKind kind = ModelKind::Triode;
  Weighting weighting = Weighting::Relative;
  // In the order of ParameterNames(kind). A held parameter was not fitted
  // (the data cannot show it) and keeps the value given.
  std::vector<double> values;
  std::vector<bool> held;
  // One standard error per parameter (NaN for a held one, infinite where the
  // data cannot fix it) and their correlations, from the Jacobian at the
  // optimum and the scatter of the residuals.
  std::vector<double> standardErrors;
  std::vector<std::vector<double>> correlation;
  // What the user must know about the fit, in words.
  std::vector<std::string> warnings;
  // A parameter on its bound or an error above kDoubtfulRmsPercent: the
  // model is not to be trusted (batch runs end with status 3).
  bool doubtful = false;
  int points = 0;             // anode points fitted
  int leftOut = 0;            // points left out at the compliance limit
  int absurd = 0;             // points left out with currents no tube gives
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
  // The grid current of the "+Vg mode" points (laws with grid current).
  int gridPoints = 0;
  double largestGridCurrent = 0;
  double gridRmsPercent = 0, gridMaxPercent = 0;
  int evaluations = 0;  // of the model over all points, for the benchmarks

  // A parameter by name (NaN when the law has none of that name).
  double value(std::string_view name) const;
  // Koren's parameters of a Koren law.
  KorenParams koren() const { return tubelaw::KorenOf(kind, values); }
};

// An anode-current error above this (in % of the largest current) says the
// law does not describe the family.
inline constexpr double kDoubtfulRmsPercent = 10.0;

FitResult FitModel(ModelKind kind, const Family& family, const FitOptions& options = {});
// Every law fitted to the same family, in the order of tubelaw::kLaws (the
// pentode only where the family has a screen; the others where it has none).
std::vector<FitResult> FitAllLaws(const Family& family, const FitOptions& options = {});

// The model's currents (A) at a point's voltages.
tubelaw::Currents ModelCurrents(ModelKind kind, std::span<const double> values, const FamilyPoint& at);
double ModelAnodeCurrent(ModelKind kind, std::span<const double> values, const FamilyPoint& at);

}  // namespace kx::model
