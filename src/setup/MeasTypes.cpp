/*
 * Turns a measurement type 0..9 into a complete panel set-up: voltage names, start values,
 * permitted ranges and graph axes. Three tables, indexed by the type, hold the fixed data;
 * installType copies one row of each into the state as defaults and limits, and SelectMeas then
 * makes those defaults the current values and refreshes fields and picture. RangesOfType reads the
 * same rows without touching the state. The click handlers at the end lead back to SelectMeas
 * whenever the type or heater supply changes, so set-up values entered before are replaced by
 * defaults.
 */
#include "setup/MeasTypes.h"

#include <limits>

#include "app/App.h"
#include "app/NumberText.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"
#include "setup/Validation.h"

namespace kx {

namespace {

// Stands for the heater upper limit in the tables below: 19.5 V on the
// instrument's own supply, the external supply voltage otherwise.
constexpr double kHmax = std::numeric_limits<double>::infinity();
constexpr double kInternalHmax = 19.5;

struct PanelNames {
  const char* lblNameVar1;
  const char* txtNameVar1;
  const char* lblNameVar2;
  const char* lblNameConst1;
  const char* lblNameConst2;  // nullptr: constant 2 is hidden (Va and Vs tied)
};

// The row number is the measurement type, here and in kDefaults and kGraph, so a row moved or
// inserted in one table must be moved in all three.
const PanelNames kNames[10] = {
    {"Vg", "   Vg", "Va", "Vs", "Vh"},
    {"Vg", "   Vg", "Va=Vs", "Vh", nullptr},
    {"Va", "  Va", "Vg", "Vs", "Vh"},
    {"Va", "  Va", "Vs", "Vg", "Vh"},
    {"Va = Vs", "  Va = Vs", "Vg", "Vh", nullptr},
    {"Vs", "  Vs", "Vg", "Va", "Vh"},
    {"+Vg", " +Vg", "Va", "Vg", "Vh"},
    {"Va", "  Va", "+Vg", "Vg", "Vh"},
    {"Vh", "  Vh", "Vg", "Va", "Vs"},
    {"Vh", "  Vh", "Va", "Vg", "Vs"},
};

struct Quantity {
  double def, min, max;
};

struct SetupDefaults {
  double var1Start, var1Min, var1Stop, var1Max;
  int16 nintv;
  Quantity var2, const1;
  // Has to agree with a nullptr lblNameConst2 in kNames; both mark types 1 and 4.
  bool const2Used;  // false: constant 2 keeps the previous type's value and range
  Quantity const2;
  double delay;
};

// Row 0 reads: variable 1 runs from -10 to 0 in 10 intervals within -50..0, variable 2 and
// constant 1 start at 200 within 2..300, constant 2 starts at 6.3 within 0..Hmax, and the delay is
// 0. The last two rows sweep the heater, so kHmax stands in variable 1 there.
const SetupDefaults kDefaults[10] = {
    {-10, -50, 0, 0, 10, {200, 2, 300}, {200, 2, 300}, true, {6.3, 0, kHmax}, 0},
    {-10, -50, 0, 0, 10, {200, 2, 300}, {6.3, 0, kHmax}, false, {0, 0, 0}, 0},
    {2, 2, 200, 300, 30, {-1, -50, 0}, {200, 2, 300}, true, {6.3, 0, kHmax}, 0},
    {2, 2, 200, 300, 30, {200, 2, 300}, {-10, -50, 0}, true, {6.3, 0, kHmax}, 0},
    {2, 2, 200, 300, 10, {-1, -50, 0}, {6.3, 0, kHmax}, false, {0, 0, 0}, 0},
    {2, 2, 200, 300, 10, {-1, -50, 0}, {200, 2, 300}, true, {6.3, 0, kHmax}, 0},
    {2, 2, 50, 300, 10, {200, 2, 300}, {0, -50, 0}, true, {6.3, 0, kHmax}, 0},
    {2, 2, 200, 300, 30, {10, 2, 300}, {0, -50, 0}, true, {6.3, 0, kHmax}, 0},
    {0, 0, 6.3, kHmax, 10, {-1, -50, 0}, {200, 2, 300}, true, {200, 2, 300}, 1},
    {0, 0, 6.3, kHmax, 10, {200, 2, 300}, {0, -50, 0}, true, {200, 2, 300}, 1},
};

struct GraphDefaults {
  int16 xCol;
  const char* xName;
  double xMin, xMax;
  int16 xTicks;
  double xLow, xHigh;
  // Upper end of both Y axes; their lower end is 0 for every type.
  double yMax;
};

const GraphDefaults kGraph[10] = {
    {kColVg, "Control Grid (V)", -10, 0, 10, -60, 0, 10},
    {kColVg, "Control Grid (V)", -10, 0, 10, -60, 0, 10},
    {kColVa, "Anode Voltage (V)", 0, 200, 4, 0, 400, 200},
    {kColVa, "Anode Voltage (V)", 0, 200, 4, 0, 400, 200},
    {kColVa, "Anode and Screen (V)", 0, 200, 4, 0, 400, 10},
    {kColVs, "Screen (V)", 0, 200, 4, 0, 400, 10},
    {kColVs, "Positive Grid (V)", 0, 200, 4, 0, 400, 10},
    {kColVa, "Anode Voltage (V)", 0, 200, 4, 0, 400, 200},
    {kColVf, "Heater (V)", 0, 7, 7, 0, 20, 10},
    {kColVf, "Heater (V)", 0, 7, 7, 0, 20, 10},
};

}  // namespace

const char* SteppingNameOfType(int type) { return type >= 0 && type < 10 ? kNames[type].lblNameVar2 : ""; }

namespace {

// Exact comparison works because kHmax is copied from the tables, never calculated. With hmax
// 19.5, an infinite maximum becomes 19.5, while 300 passes unchanged.
double limit(double v, double hmax) { return v == kHmax ? hmax : v; }

// The type indexes the tables unchecked, so the caller must have established that it is 0..9.
void installType(AppState& s, int type, double hmax) {
  const PanelNames& n = kNames[type];
  s.lblNameVar1 = n.lblNameVar1;
  s.txtNameVar1 = n.txtNameVar1;
  s.lblNameVar2 = n.lblNameVar2;
  s.lblNameConst1 = n.lblNameConst1;
  const bool const2Shown = n.lblNameConst2 != nullptr;
  // A type that hides constant 2 leaves the earlier caption in place behind the invisible label.
  if (const2Shown) s.lblNameConst2 = n.lblNameConst2;
  s.lblNameConst2Visible = const2Shown;
  s.txtConst2Visible = const2Shown;

  s.chkMeasLog = false;

  const SetupDefaults& d = kDefaults[type];
  s.dblVar1StartDefault = d.var1Start;
  s.dblVar1Min = d.var1Min;
  s.dblVar1StopDefault = d.var1Stop;
  s.dblVar1Max = limit(d.var1Max, hmax);
  s.intVar1NintvDefault = d.nintv;
  s.intVar1NintvMax = 100;  // as RangesOfType
  s.dblVar2Default = d.var2.def;
  s.dblVar2Min = d.var2.min;
  // No row has kHmax as the stepping maximum, so this needs no limit(); a type stepping the heater
  // voltage would, here and in RangesOfType.
  s.dblVar2Max = d.var2.max;
  s.intVar2Count = 1;
  s.dblConst1Default = d.const1.def;
  s.dblConst1Min = d.const1.min;
  s.dblConst1Max = limit(d.const1.max, hmax);
  if (d.const2Used) {
    s.dblConst2Default = d.const2.def;
    s.dblConst2Min = d.const2.min;
    s.dblConst2Max = limit(d.const2.max, hmax);
  }
  s.dblDelayDefault = d.delay;
  s.dblDelayMin = 0;
  // RangesOfType repeats the delay bounds 0 and 300 as literals; change both together.
  s.dblDelayMax = 300;

  const GraphDefaults& g = kGraph[type];
  s.intXaxisCol = g.xCol;
  s.strXaxisName = g.xName;
  s.dblXaxisMinDefault = g.xMin;
  s.dblXaxisMaxDefault = g.xMax;
  s.dblXaxisMin = g.xMin;
  s.dblXaxisMax = g.xMax;
  s.intXaxisTicks = g.xTicks;
  s.dblXaxisLowLimit = g.xLow;
  s.dblXaxisHighLimit = g.xHigh;
  s.dblY1axisMin = 0;
  s.dblY1axisMax = g.yMax;
  s.intY1axisTicks = 10;
  s.dblY1axisMinDefault = 0;
  s.dblY1axisMaxDefault = 200;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = g.yMax;
  s.intY2axisTicks = 10;
  s.dblY2axisMinDefault = 0;
  s.dblY2axisMaxDefault = 200;
  s.blnComplianceError = false;
}

}  // namespace

double HeaterLimit(bool externalSupply, double extVheat) { return externalSupply ? extVheat : kInternalHmax; }

// Needs a type of 0..9. For types 1 and 4 the constant 2 range comes back as 0..0 with a nullptr
// name, so test the name before using the range.
TypeRanges RangesOfType(int type, double hmax) {
  const PanelNames& n = kNames[type];
  const SetupDefaults& d = kDefaults[type];
  // The window's checks count intervals from 1 and the delay from 0 for
  // every type (installType, findAndCorrect).
  return TypeRanges{n.lblNameVar1,
                    n.lblNameVar2,
                    n.lblNameConst1,
                    n.lblNameConst2,
                    d.var1Min,
                    limit(d.var1Max, hmax),
                    1,
                    100,
                    d.var2.min,
                    d.var2.max,
                    d.const1.min,
                    limit(d.const1.max, hmax),
                    d.const2.min,
                    limit(d.const2.max, hmax),
                    0,
                    300};
}

// Overwrites the current sweep values, so a caller with its own values must assign them
// afterwards, as ApplySweep does when loading a set-up file.
void SelectMeas(App& app) {
  AppState& s = app.s;
  const double hmax = HeaterLimit(s.chkExtVheat, s.dblExtVheat);
  ResetMeasMX(s);
  // For a number that is no type, the defaults installed last stay and are applied again below.
  if (IsMeasType(s.intMeasType)) installType(s, s.intMeasType, hmax);
  s.dblVar1Start = s.dblVar1StartDefault;
  s.dblVar1Stop = s.dblVar1StopDefault;
  s.intVar1Nintv = s.intVar1NintvDefault;
  s.dblVar2[0] = s.dblVar2Default;
  s.intVar2Count = 1;
  s.dblConst1 = s.dblConst1Default;
  s.dblConst2 = s.dblConst2Default;
  s.dblDelay = s.dblDelayDefault;
  UpdateMeasFields(app);
  UpdateGraphFields(app);
  DrawPicture(app);
}

void UpdateMeasFields(App& app) {
  AppState& s = app.s;
  s.txtMeasStart = ShortForm(s.dblVar1Start);
  s.txtMeasStop = ShortForm(s.dblVar1Stop);
  s.txtMeasNintv = std::to_string(s.intVar1Nintv);
  s.txtConst1 = ShortForm(s.dblConst1);
  s.txtConst2 = ShortForm(s.dblConst2);
  s.txtDelay = ShortForm(s.dblDelay);
  s.txtVheat = ShortForm(s.dblExtVheat);
  // The stepping values go into one text field, separated by single blanks; a count of 0 leaves it
  // empty.
  const int count = SteppingCount(s);
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ' ';
    list += ShortForm(s.dblVar2[static_cast<std::size_t>(i)]);
  }
  s.txtVar2 = list;
}

void cboMeasType_Click(App& app) {
  // SelectMeas reads intMeasType, not the list, so the selection has to be copied first.
  app.s.intMeasType = static_cast<int16>(app.s.cboMeasType);
  SelectMeas(app);
}

// A refused change passes through here twice: the outer call sets the flag, flips the box back and
// calls again; the inner call only clears the flag, so no second question appears and the set-up
// stays.
void chkExtVheat_Click(App& app) {
  AppState& s = app.s;
  if (s.blnExtVheatRevert) {
    // This Click came from putting the box back below.
    s.blnExtVheatRevert = false;
    return;
  }
  // The question is asked only when idle; in any other state the change is refused with the
  // warning alone.
  if (s.intMeasStat != MeasStat::Idle) {
    app.dlg.warning("switch of heater first!");
  } else if (app.dlg.question(
                 "Changing the heater supply source will force a restart of the GUI. Do you want to "
                 "continue?")) {
    s.txtVheatVisible = s.chkExtVheat;
    // Recalculates the heater limit for the new source, which also resets the sweep to the type's
    // defaults.
    SelectMeas(app);
    return;
  }
  // Put the box back; setting it from code raises its Click once more.
  s.blnExtVheatRevert = true;
  s.chkExtVheat = !s.chkExtVheat;
  chkExtVheat_Click(app);
}

void txtVheat_Confirm(App& app) {
  if (app.dlg.question(
          "changing the external heater supply voltage will force a restart of the GUI. Do you want to "
          "continue?")) {
    // Must come before SelectMeas, which derives the heater limit from dblExtVheat and rewrites
    // txtVheat from it, replacing whatever was typed.
    ProcessFields(app);
    SelectMeas(app);
  } else {
    // Declined: the field shows the voltage still in force again.
    app.s.txtVheat = ShortForm(app.s.dblExtVheat);
  }
}

}  // namespace kx
