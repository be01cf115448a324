// The communications window: port choice, close, escape and ping, and the
// traffic the codec and the link write into its model.

#include "instrument/ComWindowEvents.h"

#include "app/App.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"

namespace kx {

void EnsureComLoaded(App& app) {
  if (app.com.loaded) return;
  app.com = ComPanel{};  // start contents: design texts, "debug" off, "Voltage Corr." on
  app.com.loaded = true;
  app.com.visible = false;
  frmCom_Load(app);
}

void frmCom_Load(App& app) {
  // Selecting the entry of the current port changes nothing (the Click would
  // write the same number back); a number without an entry selects nothing and
  // is kept.
  const int n = app.s.intCOMport;
  app.com.cboComNumber = IsPortNumber(n) ? n - kFirstPort : -1;
}

void frmCom_Unload(App& app) {
  app.com.loaded = false;
  app.com.visible = false;
}

void cboComNumber_Click(App& app) {
  // The new number is used the next time the port is opened.
  const int index = app.com.cboComNumber;
  app.s.intCOMport = static_cast<int16>(IsPortNumber(index + kFirstPort) ? index + kFirstPort : 0);
}

void cmdCloseCom_Click(App& app) { CloseComPort(app); }

void cmdEsc_Click(App& app) {
  SndEsc(app);
  app.s.intMeasStat = MeasStat::Idle;
  CommandUpdate(app);
}

void cmdPing_Click(App& app) { DoPing(app); }

void cmdDebugCom_Click(App& app) {
  EnsureComLoaded(app);
  app.com.visible = true;
}

}  // namespace kx
