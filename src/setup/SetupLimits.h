#pragma once
// The limits every value of a set-up file must keep before any of it is
// applied: a hand-edited or damaged file must not drive the tube past what
// the window's fields would ever let through.

#include <vector>

#include "app/Result.h"

namespace kx {

// The values of a set-up file that reach the instrument, as the file holds
// them (volts and seconds, the stored integers divided by 1000).
struct SetupValues {
  double extVheat = 19.5;  // line 1
  bool extVheatFlag = false;
  int measType = 0;
  double var1Start = 0, var1Stop = 0;
  int var1Nintv = 1;
  double const1 = 0, const2 = 0, delay = 0;
  std::vector<double> var2;  // the stepping values, from line 20 on
  // The quick-test set points in file order (triode Va1, its percent, Va2,
  // percent, Vg, percent, two nominal currents, pentode Va, percent, Vs,
  // percent, Vg, percent, nominal current); empty in the older layout.
  std::vector<double> quickTest;
};

// Refused, with "Line N: what is wrong", for the first value outside the
// ranges of the file's measurement type (the heater up to the supply the
// file names), an external heater supply outside 1 to 40 V, or a quick-test
// set point whose voltages, its step included, leave the instrument's full
// scale.
Status CheckSetupLimits(const SetupValues& v);
// The same with the heater fed as `externalSupply` says, whatever the file
// names: a load whose change of the supply was not confirmed keeps the
// supply it had.
Status CheckSetupLimits(const SetupValues& v, bool externalSupply);

}  // namespace kx
