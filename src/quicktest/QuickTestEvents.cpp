// The quick-test windows' lifetime and buttons: opening the window of the
// chosen kind, switching between the two kinds, starting a test.
#include "app/App.h"
#include "app/MeasMatrix.h"
#include "quicktest/QuickTest.h"
#include "quicktest/QuickTestFields.h"

namespace kx {

namespace qt {

void EnsureTriodeLoaded(App& app) {
  if (app.qtt.loaded) return;
  app.qtt = QTTriodePanel{};
  app.qtt.loaded = true;
  frmQTtriode_Load(app);
}

void EnsurePentodeLoaded(App& app) {
  if (app.qtp.loaded) return;
  app.qtp = QTPentodePanel{};
  app.qtp.loaded = true;
  frmQTpentode_Load(app);
}

void ShowTriode(App& app) {
  EnsureTriodeLoaded(app);
  app.qtt.visible = true;
}

void ShowPentode(App& app) {
  EnsurePentodeLoaded(app);
  app.qtp.visible = true;
}

}  // namespace qt

void cmdQT_Click(App& app) {
  if (app.s.intQTtype == kQuickTestTriode) {
    qt::ShowTriode(app);
  } else if (app.s.intQTtype == kQuickTestPentode) {
    qt::ShowPentode(app);
  }
}

// The close box destroys the window: the next use starts from its start
// contents again.
void frmQTtriode_Unload(App& app) {
  app.qtt.loaded = false;
  app.qtt.visible = false;
}

void frmQTpentode_Unload(App& app) {
  app.qtp.loaded = false;
  app.qtp.visible = false;
}

// Switching kinds hides the window, keeping its steps and results.
void QTT_chkPentode_Click(App& app) {
  qt::EnsureTriodeLoaded(app);
  app.qtt.visible = false;
  app.qtt.chkPentode = false;
  app.s.intQTtype = kQuickTestPentode;
  qt::ShowPentode(app);
}

void QTP_chkTriode_Click(App& app) {
  qt::EnsurePentodeLoaded(app);
  app.qtp.visible = false;
  app.qtp.chkTriode = false;
  app.s.intQTtype = kQuickTestTriode;
  qt::ShowTriode(app);
}

namespace {

// A test needs the heater on and no run going (Ready); a second click
// during a test lands here while Measuring and is refused the same way. A
// quick test empties the measurement.
bool MayStartQuickTest(App& app) {
  if (app.s.intMeasStat != MeasStat::Ready) {
    app.dlg.warning(qt::kHeaterMessage);
    return false;
  }
  return MayReplaceMeasurement(app, qt::kUnsavedCurvesQuestion);
}

}  // namespace

Outcome QTT_cmdTest_Click(App& app) {
  if (!MayStartQuickTest(app)) return Outcome::Aborted;
  qt::EnsureTriodeLoaded(app);
  app.s.intMeasStat = MeasStat::Measuring;
  app.qtt.cmdTestCaption = "Wait!";
  return DoQTTMeasurement(app);
}

Outcome QTP_cmdTest_Click(App& app) {
  if (!MayStartQuickTest(app)) return Outcome::Aborted;
  qt::EnsurePentodeLoaded(app);
  app.s.intMeasStat = MeasStat::Measuring;
  app.qtp.cmdTestCaption = "Wait!";
  return DoQTPMeasurement(app);
}

}  // namespace kx
