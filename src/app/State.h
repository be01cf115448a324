#pragma once
// The main window's state record: the program's long-lived values and the
// values of the main window's controls that the logic reads or writes. The
// logic changes this record; the window shows it (see src/ui/).
//
// Sections are grouped by subsystem; add a field to the section of the code
// that owns it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/MeasMatrix.h"
#include "app/PortNumbers.h"

namespace kx {

using int16 = std::int16_t;
using int32 = std::int32_t;

// The most stepping values a set-up holds (dblVar2, the curves of one run).
inline constexpr int kMaxSteppingValues = 21;
inline constexpr const char* kDefaultCalFile = "Kathrix_3d10.cal";  // the calibration file read at start

// A tube model's anode current along one measured curve: X in the X axis's
// quantity, the current in mA.
struct ModelCurve {
  int ordinal = 0;  // of the measured curve: its colour
  std::vector<double> x, ia;
  friend bool operator==(const ModelCurve&, const ModelCurve&) = default;
};

// The measurement state intMeasStat. The buttons, the heater ramp, the run and
// the quick tests coordinate only through it; its values are the 16-bit
// numbers the program has always used for it.
enum class MeasStat : int16 {
  Idle = 0,
  Heating = 1,
  HeatingToFull = 2,  // "Heater on!" clicked again: jump to the full heater voltage
  HeaterSwitchingOff = 3,
  Ready = 4,  // heater on, no run going
  Measuring = 5,
};

// The measurement types of cboMeasType, by the numbers intMeasType and the
// set-up files give them: what is swept (Var1) and what steps (Var2). The
// field stays a number, as a file may hold any; these name the ten.
enum MeasType : int16 {
  kSweepVgStepVa = 0,      // I (Vg , Va) with Vs, Vh constant
  kSweepVgStepVaVs = 1,    // I (Vg , Va=Vs) with Vh constant
  kSweepVaStepVg = 2,      // I (Va , Vg) with Vs, Vh constant
  kSweepVaStepVs = 3,      // I (Va , Vs) with Vg, Vh constant
  kSweepVaVsStepVg = 4,    // I (Va=Vs , Vg) with Vh constant
  kSweepVsStepVg = 5,      // I (Vs , Vg) with Va, Vh constant
  kSweepPlusVgStepVa = 6,  // I (Vs , Va) with Vg, Vh constant (+Vg mode)
  kSweepVaStepPlusVg = 7,  // I (Va , Vs) with Vg, Vh constant (+Vg mode)
  kSweepVhStepVg = 8,      // I (Vh , Vg) with Va, Vs constant
  kSweepVhStepVa = 9,      // I (Vh , Va) with Vg, Vs constant
};
// Whether intMeasType is one of the ten.
inline bool IsMeasType(int type) { return type >= kSweepVgStepVa && type <= kSweepVhStepVa; }
// The "+Vg mode" types: a positive grid voltage travels in the Vs column and
// is sent as the screen set point.
inline bool IsPositiveGridType(int type) { return type == kSweepPlusVgStepVa || type == kSweepVaStepPlusVg; }

// The quick test intQTtype chooses, by its numbers.
enum QuickTestKind : int16 {
  kQuickTestTriode = 1,
  kQuickTestPentode = 2,
};

// How a long operation that drives intMeasStat (supply check, heater ramp,
// run, quick test) ended.
enum class Outcome {
  Completed,  // it did what it set out to do
  Aborted,    // it stopped short: "Abort !", "Send esc", a signal, or nothing to start
  LinkFault,  // the link failed and the fault path has run
};

struct AppState {
  // ---- calibration and port -------------------------------------------
  std::array<double, 11> dblCalVar{};  // index 1..10 used: dblCalVar[1] is dblCalVar1
  int16 intCOMport = kFirstPort;
  std::string strCalFile = kDefaultCalFile;

  // ---- measurement state (run loop) -------------------------------------
  MeasStat intMeasStat = MeasStat::Idle;
  double dblVsupMeasured = 0.0;
  double dblVsup = 19.0;
  bool blnComplianceError = false;
  // start button, abort button, heater bar and "Measuring!" label
  std::string cmdMeasStartCaption = "Heater on !";
  bool cmdMeasStartEnabled = true;
  bool cmdMeasStartVisible = true;
  int ProgressBar1 = 0;  // heater level in percent, 0..100
  bool lblInProgressVisible = false;

  // ---- measurement type and set-up panel --------------------------------
  int16 intMeasType = 0;
  int cboMeasType = 0;  // list index
  double dblVar1Start = 0, dblVar1Stop = 0, dblVar1StartDefault = 0, dblVar1StopDefault = 0;
  double dblVar1Min = 0, dblVar1Max = 0;
  int16 intVar1Nintv = 0, intVar1NintvDefault = 0, intVar1NintvMax = 100;
  std::array<double, kMaxSteppingValues> dblVar2{};
  int16 intVar2Count = 0;
  double dblVar2Default = 0, dblVar2Min = 0, dblVar2Max = 0;
  std::string strVar2;
  std::vector<std::string> strVar2Parts;  // the pieces of strVar2, split at single blanks
  double dblConst1 = 0, dblConst1Default = 0, dblConst1Min = 0, dblConst1Max = 0;
  double dblConst2 = 0, dblConst2Default = 0, dblConst2Min = 0, dblConst2Max = 0;
  double dblDelay = 0, dblDelayDefault = 0, dblDelayMin = 0, dblDelayMax = 300;
  double dblExtVheat = 19.5;
  bool blnExtVheatRevert = false;
  bool chkExtVheat = false;
  bool txtVheatVisible = false;
  bool chkMeasLog = false;
  std::string lblNameVar1, txtNameVar1, lblNameVar2, lblNameConst1, lblNameConst2;
  bool lblNameConst2Visible = true;
  bool txtConst2Visible = true;
  std::string txtMeasStart, txtMeasStop, txtMeasNintv, txtVar2, txtConst1, txtConst2, txtDelay, txtVheat;
  // range, averaging and compliance lists (selection only)
  int cboIaRange = 8, cboIsRange = 8, cboAverage = 6, cboCompliance = 0;

  // ---- graph settings -----------------------------------------------------
  int16 intXaxisCol = 4;
  std::string strXaxisName = "Control Grid (V)";
  double dblXaxisMinDefault = 0, dblXaxisMaxDefault = 200;
  int16 intXaxisTicksDefault = 4;
  double dblXaxisMin = 0, dblXaxisMax = 200;
  int16 intXaxisTicks = 4;
  double dblXaxisLowLimit = 0, dblXaxisHighLimit = 0;
  double dblY1axisMinDefault = 0, dblY1axisMaxDefault = 200;
  int16 intY1axisTicksDefault = 4;
  double dblY1axisMin = 0, dblY1axisMax = 200;
  int16 intY1axisTicks = 4;
  double dblY2axisMinDefault = 0, dblY2axisMaxDefault = 200;
  int16 intY2axisTicksDefault = 4;
  double dblY2axisMin = 0, dblY2axisMax = 200;
  int16 intY2axisTicks = 4;
  int cboY1Var = 1, cboY2Var = 0;
  int cboY1Marker = 1, cboY2Marker = 4;
  int cboY1Line = 1, cboY2Line = 2;
  int cboXScale = 0, cboY1Scale = 0, cboY2Scale = 0;
  std::string txtXmin = "0", txtXmax = "200", txtXmajor = "4";
  std::string txtY1min = "0", txtY1max = "200", txtY1major = "4";
  std::string txtY2min = "0", txtY2max = "200", txtY2major = "4";
  std::string lblY1Unit = "mA", lblY2Unit, lblXUnit = "V";
  bool y1ControlsEnabled = true, y2ControlsEnabled = false;  // the six controls of each axis
  bool chkColor = true, chkGrid = true, chkKeepPlot = false;
  std::string txtTitle = "Title";
  bool optTitleTop = false, optTitleGraph = false, optTitleOff = true;
  std::string txtRload = "0", txtPmax = "0", txtDegree = "3";
  int16 intCursorX = 0, intCursorY = 0;
  bool blnCursor = false;
  // The status line of the last read-out ("Vg = -1.5 V: Va 150.0 V, Ia 3.612
  // mA"); empty when no read-out is drawn.
  std::string lblCursorStatus;
  bool blnDrawEnabled = false;

  // ---- quick-test set points ---------------------------------------------
  int16 intQTtype = kQuickTestTriode;
  double dblQTTVa1 = 250, dblQTTVa2 = 250;
  double dblQTTVa1Proc = 10, dblQTTVa2Proc = 10, dblQTTVgProc = 10;
  double dblQTTVg = -10;
  double dblQTTIa1Nom = 1, dblQTTIa2Nom = 1;
  double dblQTPVa = 250, dblQTPVs = 250;
  double dblQTPVaProc = 10, dblQTPVsProc = 10, dblQTPVgProc = 10;
  double dblQTPVg = -10;
  double dblQTPIaNom = 1;

  // ---- tube pinning --------------------------------------------------------
  std::array<int16, 21> intPins{};
  bool blnPinsForm = false;
  // Whole-record comparison: a refused set-up file must leave every field as
  // it was, and the tests check exactly that.
  friend bool operator==(const AppState&, const AppState&) = default;

  // ---- the measurement matrix ---------------------------------------------
  MeasMatrix dblMeasMX;
  // Scratch row for the supply check's reply, so that a ping never touches a
  // measured point (row 999 is the last point of a full sweep).
  std::array<double, kMatrixCols> pingRow{};
  // What labels the stored copy (rows 1000..1999): the stepping values and the
  // stepping variable's name as they stood when Store was pressed, so that a
  // later measurement with other steps cannot relabel the kept curves.
  std::array<double, kMaxSteppingValues> dblStoredVar2{};
  std::string strStoredNameVar2;
  int16 intStoredMeasType = 0;  // the measurement type of the stored copy (0: not known)
  // A tube model drawn over the measured curves ("Show on graph" of the Model
  // window); emptied with the measurement it was fitted to.
  std::vector<ModelCurve> modelCurves;
  std::string strModelLegend;  // the legend's name of the model drawn
  // The curves of the current measurement were measured after the last data
  // file or library record that kept them: a quick test, which replaces
  // them, asks first.
  bool blnMeasUnsaved = false;

  // ---- main window ----------------------------------------------------------
  // The status line's word on the journal: where the last measurement was
  // kept, or that the library could not be written.
  std::string lblJournalStatus;
  bool mainVisible = false;
  bool mainClosed = false;
  // The program is to end once the ramp or run that was going when it was
  // closed has returned (it was ended as "Abort !" ends it).
  bool blnCloseRequested = false;
};

// What labels the curves of the region that starts at `startRow`: the stored
// copy keeps its own name and stepping values; the measurement and the fits
// (made from the measurement) use the current ones.
struct SteppingLabels {
  const std::string& name;
  const std::array<double, kMaxSteppingValues>& values;
  // The stepping value of the curve with this ordinal (1-based), or none.
  const double* value(int ordinal) const {
    if (ordinal < 1 || ordinal > static_cast<int>(values.size())) return nullptr;
    return &values[static_cast<std::size_t>(ordinal - 1)];
  }
};
SteppingLabels SteppingOf(const AppState& s, int startRow);
// The number of stepping values in use, kept inside the list: the count comes
// unchecked from set-up files.
int SteppingCount(const AppState& s);

// Empties the current measurement and the fits (the stored copy is kept) and
// clears the compliance and cursor flags.
void ResetMeasMX(AppState& s);
// The current measurement has been kept (a data file or a library record
// written from it): replacing it needs no question.
void MarkMeasurementKept(AppState& s);

}  // namespace kx
