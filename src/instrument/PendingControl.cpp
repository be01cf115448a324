// Placeholders until measurement control and the communications window land; delete this file when it does.
#include "instrument/ComWindow.h"
#include "instrument/Measurement.h"

namespace kx {
void CommandUpdate(App&) {}
void cmdMeasStart_Click(App&) {}
void cmdMeasStop_Click(App&) {}
void DoPing(App&) {}
void DoHeater(App&) {}
void DoMeasurement(App&) {}
void GotoGroundState(App&) {}
void FaultPath(App&) {}
void MeasurePoints(App&, bool, bool&) {}
void EnsureComLoaded(App& app) {
  if (!app.com.loaded) {
    app.com = ComPanel{};
    app.com.loaded = true;
  }
}
void frmCom_Load(App&) {}
void frmCom_Unload(App&) {}
void cboComNumber_Click(App& app) { app.s.intCOMport = static_cast<int16>(app.com.cboComNumber + 1); }
void cmdCloseCom_Click(App&) {}
void cmdEsc_Click(App&) {}
void cmdPing_Click(App&) {}
void cmdDebugCom_Click(App&) {}
}  // namespace kx
