#pragma once
// Tube pinning window frmPin.

namespace kx {

struct App;

extern const char* const kPinFunctions[15];
void cmdPinsOn_Click(App& app);
void frmPin_Load(App& app);
void frmPin_Unload(App& app);
void LoadPins(App& app);
void StorePins(App& app);
void ClearPins(App& app);
void cboPin_Click(App& app);  // any element; app.pin.cboPin holds the indexes
void cmdPinsClear_Click(App& app);

}  // namespace kx
