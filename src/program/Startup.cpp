#include "program/Startup.h"

#include "app/App.h"
#include "graph/PlotRenderer.h"
#include "instrument/ComWindowEvents.h"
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
  // Start-up runs once, on a record that has just been made: the values the
  // record starts with (app/State.h) are the program's defaults, the axes,
  // the heater supply, the list selections and the quick-test set points
  // among them, and only what start-up changes is set here.
  AppState& s = app.s;
  // 1. The surface keeps its picture (the canvas does); the record starts
  // with drawing off.
  s.intCOMport = 0;  // not yet known: the communications window selects nothing
  // 6. The type list; selecting index 0 raises its Click.
  s.cboMeasType = 0;
  cboMeasType_Click(app);
  // 9. Clearing the traffic captions creates the communications window, hidden.
  EnsureComLoaded(app);
  app.com.lblStringSend.clear();
  app.com.lblStringEcho.clear();
  // 10. Empty regions.
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kStoredRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  // 11.
  s.blnDrawEnabled = true;
  s.intCOMport = kFirstPort;  // until the calibration file names its port
  // 12.
  LoadCalFile(app);
  SelectMeas(app);
  // 13. The port read from the calibration file; a number outside the ports
  // has no entry: nothing is selected and the number is kept.
  if (IsPortNumber(s.intCOMport)) {
    app.com.cboComNumber = s.intCOMport - kFirstPort;
    cboComNumber_Click(app);
  } else {
    app.com.cboComNumber = -1;
  }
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
