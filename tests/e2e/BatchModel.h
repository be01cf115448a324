#pragma once
// What the tube model says a measured point should read, and how far the
// instrument's converters and the decoder's voltage correction may put the
// reading from it.

#include <algorithm>
#include <cmath>

#include "protocol/Circuit.h"
#include "sim/TubeModel.h"

namespace kx::test {

struct ModelReading {
  double ia = 0;   // mA, the model's anode current at the point
  double tol = 0;  // mA, how far a reading of it may lie
};

// A current read at electrode voltages va (anode output) and vs (screen
// output) and the set grid voltage vg, with heater vh; `screen` picks the
// screen output's current. The tolerance adds up:
//  - half a converter step at the gain an auto-ranging instrument picks (it
//    keeps the reading above 40 % of full scale, so a step is at most 1/400
//    of the current) or at the highest gain for small currents;
//  - the grid converter's step (the grid is sent floored to it and the reply
//    does not measure it back);
//  - 0.05 V on the corrected anode voltage (the supply as measured by the
//    ping and the current through the shunt both enter it);
//  - 0.2 % for the heater, which is set in steps of the supply.
inline ModelReading ModelAt(const sim::TubeParams& t, double va, double vs, double vg, double vh,
                            bool screen) {
  const auto at = [&](double a, double s, double g) {
    const sim::TubeCurrents c = sim::TubeResponse(t, a, s, g, vh);
    return 1000.0 * (screen ? c.screen : c.anode);
  };
  ModelReading m;
  m.ia = at(va, vs, vg);
  const double h = 0.05;
  const double dVa = screen ? (at(va, vs + h, vg) - at(va, vs - h, vg)) / (2 * h)
                            : (at(va + h, vs, vg) - at(va - h, vs, vg)) / (2 * h);
  const double dVg = (at(va, vs, vg + h) - at(va, vs, vg - h)) / (2 * h);
  const double smallestStep =
      circuit::kVoltsPerStep * 1000.0 / circuit::kShuntOhm / circuit::kGainTable[7];  // mA
  const double gridStep = 50.0 / circuit::kGridStepsPer50V;
  m.tol = 0.5 * std::max(m.ia / 400.0, smallestStep) + std::fabs(dVg) * gridStep + std::fabs(dVa) * 0.05 +
          0.002 * m.ia + 1e-6;
  return m;
}

}  // namespace kx::test
