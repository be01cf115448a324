#pragma once
// The ten measurement types and the external heater supply.

namespace kx {

struct App;

void SelectMeas(App& app);

// The heater's upper limit (Hmax): the external supply's voltage while it
// feeds the heater, the instrument's own 19.5 V otherwise.
double HeaterLimit(bool externalSupply, double extVheat);

// What a measurement type 0..9 allows, as SelectMeas installs it for the
// heater limit hmax, with the panel's names of the voltages.
struct TypeRanges {
  const char *var1Name, *var2Name, *const1Name, *const2Name;  // const2Name nullptr: hidden
  double var1Min, var1Max;
  int nintvMin, nintvMax;
  double var2Min, var2Max;
  double const1Min, const1Max;
  double const2Min, const2Max;  // only while constant 2 is shown
  double delayMin, delayMax;
};
TypeRanges RangesOfType(int type, double hmax);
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
