#include "program/Startup.h"

#include "graph/PlotRenderer.h"
#include "instrument/ComWindow.h"
#include "instrument/Link.h"
#include "setup/Calibration.h"
#include "setup/MeasTypes.h"

namespace kx {

const char* const kMeasTypeList[10] = {
    "I (Vg , Va) with Vs, Vh constant",
    "I (Vg , Va=Vs) with Vh constant",
    "I (Va , Vg) with Vs, Vh constant",
    "I (Va , Vs) with Vg, Vh constant",
    "I (Va=Vs , Vg) with Vh constant",
    "I (Vs , Vg) with Va, Vh constant",
    "I (Vs , Va) with Vg, Vh constant (+Vg mode)",
    "I (Va , Vs) with Vg, Vh constant (+Vg mode)",
    "I (Vh , Vg) with Va, Vs constant",
    "I (Vh , Va) with Vg, Vs constant",
};
const char* const kYVarList[8] = {"  none",   "  Ia",     "  Is",        "  Ia fit",
                                  "  dIa/dV", "  dV/dIa", "  stored Ia", "  stored Is"};
const char* const kLineList[5] = {"No Line", "  Solid", "  Dots", "  Dash", "Dash-Dot"};
const char* const kXScaleList[2] = {"  Track", "  Manual"};
const char* const kY1ScaleList[3] = {" Auto", " Manual", " Track"};
const char* const kY2ScaleList[4] = {" Auto", " Manual", " Track", " Copy"};
const char* const kRangeList[9] = {"0 - 200 mA", "0 - 100 mA", "0 -  40 mA", "0 -  20 mA", "0 -  10 mA",
                                   "0 -   5 mA", "0 -   2 mA", "0 -   1 mA", "Automatic"};
const char* const kAverageList[7] = {"none", "2X", "4X", "8X", "16X", "32X", "Automatic"};
const char* const kComplianceList[9] = {"200 mA", "175 mA", "150 mA", "125 mA", "100 mA",
                                        "75 mA",  "50 mA",  "25 mA",  "off !"};

void Form1_Load(App& app) {
  AppState& s = app.s;
  // 1. The surface keeps its picture (the canvas does); no drawing yet.
  s.blnDrawEnabled = false;
  s.intCOMport = 0;  // not yet known: the communications window selects nothing
  // 2..4. Axes.
  s.dblXaxisMinDefault = 0;
  s.dblXaxisMaxDefault = 200;
  s.intXaxisTicksDefault = 4;
  s.dblXaxisMin = s.dblXaxisMinDefault;
  s.dblXaxisMax = s.dblXaxisMaxDefault;
  s.intXaxisTicks = s.intXaxisTicksDefault;
  s.txtXmin = "0";
  s.txtXmax = "200";
  s.txtXmajor = "4";
  s.dblY1axisMinDefault = 0;
  s.dblY1axisMaxDefault = 200;
  s.intY1axisTicksDefault = 4;
  s.dblY1axisMin = 0;
  s.dblY1axisMax = 200;
  s.intY1axisTicks = 4;
  s.txtY1min = "0";
  s.txtY1max = "200";
  s.txtY1major = "4";
  s.dblY2axisMinDefault = 0;
  s.dblY2axisMaxDefault = 200;
  s.intY2axisTicksDefault = 4;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 200;
  s.intY2axisTicks = 4;
  s.txtY2min = "0";
  s.txtY2max = "200";
  s.txtY2major = "4";
  // 5. External heater supply.
  s.dblExtVheat = 19.5;
  s.chkExtVheat = false;
  s.txtVheatVisible = false;
  s.blnExtVheatRevert = false;
  // 6. The type list; selecting index 0 raises its Click.
  s.cboMeasType = 0;
  cboMeasType_Click(app);
  // 7. The other lists and their default selections (their Clicks redraw,
  // which does nothing yet).
  s.cboY1Var = 1;
  s.cboY2Var = 0;
  s.cboY1Marker = 1;
  s.cboY2Marker = 4;
  s.cboY1Line = 1;
  s.cboY2Line = 2;
  s.cboXScale = 0;
  s.cboIaRange = 8;
  s.cboIsRange = 8;
  s.cboAverage = 6;
  s.cboCompliance = 0;
  s.cboY1Scale = 0;
  s.cboY2Scale = 0;
  // 8. Quick-test set points.
  s.intQTtype = 1;
  s.dblQTTVa1 = 250;
  s.dblQTTVa2 = 250;
  s.dblQTTVa1Proc = 10;
  s.dblQTTVa2Proc = 10;
  s.dblQTTVgProc = 10;
  s.dblQTTVg = -10;
  s.dblQTTIa1Nom = 1;
  s.dblQTTIa2Nom = 1;
  s.dblQTPVa = 250;
  s.dblQTPVs = 250;
  s.dblQTPVaProc = 10;
  s.dblQTPVsProc = 10;
  s.dblQTPVgProc = 10;
  s.dblQTPVg = -10;
  s.dblQTPIaNom = 1;
  // 9. Clearing the traffic captions creates the communications window, hidden.
  EnsureComLoaded(app);
  app.com.lblStringSend.clear();
  app.com.lblStringEcho.clear();
  // 10. Axis caption, empty regions, pins.
  s.strXaxisName = "Control Grid (V)";
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kStoredRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  s.intPins.fill(0);
  s.blnPinsForm = false;
  // 11.
  s.blnDrawEnabled = true;
  s.blnComplianceError = false;
  s.blnCursor = false;
  s.strCalFile = "Kathrix_3d10.cal";
  s.intCOMport = 1;
  // 12.
  LoadCalFile(app);
  SelectMeas(app);
  // 13. The port read from the calibration file; a number outside 1..10 has
  // no entry: nothing is selected and the number is kept.
  if (s.intCOMport >= 1 && s.intCOMport <= 10) {
    app.com.cboComNumber = s.intCOMport - 1;
    cboComNumber_Click(app);
  } else {
    app.com.cboComNumber = -1;
  }
  // 14.
  s.dblVsup = 19.0;
  // 15. The first picture.
  DrawPicture(app);
}

void Form1_Unload(App& app) {
  // A heater ramp or a run still going on inside its handler ends at its next
  // look at the state, so that closing the window never leaves the program
  // measuring without one.
  app.s.intMeasStat = MeasStat::Idle;
  CloseComPort(app);
  app.com.loaded = app.com.visible = false;
  app.cal.loaded = app.cal.visible = false;
  if (app.pin.loaded) {
    app.pin.loaded = app.pin.visible = false;
    app.s.blnPinsForm = false;
  }
  app.qtt.loaded = app.qtt.visible = false;
  app.qtp.loaded = app.qtp.visible = false;
  app.saveData.loaded = app.saveData.visible = false;
  app.savePlot.loaded = app.savePlot.visible = false;
  app.s.mainClosed = true;
}

}  // namespace kx
