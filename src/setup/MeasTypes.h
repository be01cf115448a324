#pragma once
// The ten measurement types and the external heater supply.

#include "app/App.h"

namespace kx {

void SelectMeas(App& app);
// The stepping variable's name of a measurement type 0..9 ("Vg", "Va=Vs", ...);
// empty for any other number.
const char* SteppingNameOfType(int type);
void UpdateMeasFields(App& app);
void cboMeasType_Click(App& app);
// Click of chkExtVheat; the box (app.s.chkExtVheat) has already changed.
void chkExtVheat_Click(App& app);
// Enter key or leaving txtVheat.
void txtVheat_Confirm(App& app);

}  // namespace kx
