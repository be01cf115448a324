// Tube pinning: which instrument connection goes to which socket pin. A note
// for the user only; the measurement never reads it.
#include "setup/Pinning.h"

#include "app/App.h"

namespace kx {

const char* const kPinFunctions[15] = {"",         "anode",    "screen",   "grid",     "cathode",
                                       "H1 (int)", "H2 (int)", "H1 (ext)", "H2 (ext)", "H1 (bat)",
                                       "H2 (bat)", "aux 1",    "aux 2",    "aux 3",    "n.c."};

namespace {
constexpr int kShownPins = 13;  // top cap and pins 1..12; entries 13..20 are not shown
constexpr int kFunctionCount = 15;
}  // namespace

void cmdPinsOn_Click(App& app) {
  if (!app.pin.loaded) {
    app.pin = PinPanel{};
    app.pin.loaded = true;
    frmPin_Load(app);
  }
  app.pin.visible = true;
}

void frmPin_Load(App& app) {
  // The boxes are filled while the flag is still false, so that the Clicks
  // their selections raise cannot overwrite the stored entries.
  LoadPins(app);
  app.s.blnPinsForm = true;
}

void frmPin_Unload(App& app) {
  app.s.blnPinsForm = false;
  app.pin.loaded = false;
  app.pin.visible = false;
}

void LoadPins(App& app) {
  for (int i = 0; i < kShownPins; ++i) {
    const int entry = app.s.intPins[i];
    // An entry that names no function of the list shows as nothing selected.
    app.pin.cboPin[i] = (entry >= -1 && entry < kFunctionCount) ? entry : -1;
    cboPin_Click(app);
  }
}

void StorePins(App& app) {
  if (!app.s.blnPinsForm) return;
  for (int i = 0; i < kShownPins; ++i) app.s.intPins[i] = static_cast<int16>(app.pin.cboPin[i]);
}

void ClearPins(App& app) {
  if (!app.s.blnPinsForm) return;
  for (int i = 0; i < kShownPins; ++i) {
    app.s.intPins[i] = 0;
    app.pin.cboPin[i] = 0;
  }
}

void cboPin_Click(App& app) { StorePins(app); }

void cmdPinsClear_Click(App& app) { ClearPins(app); }

}  // namespace kx
