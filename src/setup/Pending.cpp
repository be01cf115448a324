// Placeholders until the set-up code lands; delete this file when it does.
#include "setup/Calibration.h"
#include "setup/MeasTypes.h"
#include "setup/SweepComposer.h"
#include "setup/Validation.h"

namespace kx {
void SelectMeas(App&) {}
void UpdateMeasFields(App&) {}
void cboMeasType_Click(App& app) { app.s.intMeasType = static_cast<int16>(app.s.cboMeasType); }
void chkExtVheat_Click(App&) {}
void txtVheat_Confirm(App&) {}
void ProcessFields(App&) {}
void CheckMeasFields(App&) {}
void ProcessVar2String(App&) {}
void ComposeMatrix(App&) {}
void LoadCalFile(App&) {}
bool SaveCalFile(App&) { return false; }
void cmdCalibration_Click(App&) {}
void frmCal_Load(App&) {}
void frmCal_Unload(App&) {}
void UpdateCalVal(App&) {}
void cmdSaveCal_Click(App&) {}
}  // namespace kx
