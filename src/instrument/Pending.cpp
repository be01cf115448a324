// Placeholders until the instrument code lands; delete this file when it does.
#include "instrument/Codec.h"
#include "instrument/ComWindow.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"

namespace kx {
// The empty bodies leave blnFault as the caller set it, so a command sequence run through them
// goes on as if each step had succeeded.
void SndSettings(App&, bool&) {}
void ComposeMeasString(App&, int, std::string&, const std::string&, bool&) {}
void SetFilament(App&, double, bool&) {}
void DeComposeString(App&, int, const std::string&, bool&) {}
void DeComposeStringInto(App&, std::array<double, 7>&, const std::string&, bool&) {}
void SndString(App&, const std::string&, bool&) {}
// strResultString is neither cleared nor filled: the caller gets back what it passed in.
void RecString(App&, std::string&, bool&) {}
void SndEsc(App&) {}
void CloseComPort(App& app) { app.port.close(); }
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
    // Set after the assignment, which replaces the whole panel including this flag; later calls
    // then keep the contents.
    app.com.loaded = true;
  }
}
void frmCom_Load(App&) {}
void frmCom_Unload(App&) {}
// List index 2 gives port 3; no selection, -1, gives 0.
void cboComNumber_Click(App& app) { app.s.intCOMport = static_cast<int16>(app.com.cboComNumber + 1); }
void cmdCloseCom_Click(App&) {}
void cmdEsc_Click(App&) {}
void cmdPing_Click(App&) {}
void cmdDebugCom_Click(App&) {}
}  // namespace kx
