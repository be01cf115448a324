#include "setup/SetupLimits.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "app/NumberText.h"
#include "setup/MeasTypes.h"

namespace kx {

namespace {

// Where the layout keeps each value (1-based lines).
constexpr int kLineExtVheat = 1;
constexpr int kLineVar1Start = 12;
constexpr int kLineVar1Stop = 13;
constexpr int kLineNintv = 14;
constexpr int kLineConst1 = 16;
constexpr int kLineConst2 = 17;
constexpr int kLineDelay = 18;
constexpr int kLineFirstStepping = 20;

// The external supply's fixed limits, as the window checks its field.
constexpr double kExtVheatMin = 1;
constexpr double kExtVheatMax = 40;

Failure outside(int line, const std::string& what, double value, double min, double max, const char* unit,
                const std::string& range = "") {
  return Fail("Line " + std::to_string(line) + ": " + what + " is " + ShortForm(value) + unit + ", outside " +
              ShortForm(min) + " to " + ShortForm(max) + unit + range);
}

// The instrument's full scale of each output. The grid's field holds 50 V.
// The anode and screen voltages go up to 400 V, as far as the graph's axes
// reach; the window keeps a typed value within 300 V, but a file may go
// further (the EL34 example sweeps to 400 V). Down to 0 V, where the window
// asks at least 2 V, no tube comes to harm.
constexpr double kGridFullScale = -50;
constexpr double kHighVoltageFullScale = 400;

// A type's range for one of its values, widened to the full scale of the
// output it drives: the heater (its range ends at the heater limit), the
// grid (its range ends at 0 V) or the anode or screen supply.
void widenToFullScale(double& min, double& max, double hmax) {
  if (max == hmax) {
    min = 0;
  } else if (max <= 0) {
    min = kGridFullScale;
    max = 0;
  } else {
    min = 0;
    max = kHighVoltageFullScale;
  }
}

bool within(double v, double min, double max) { return v >= min && v <= max; }

// The quick-test set points follow the continuation marker and the type
// line: 19 + m + 86 is the first for m stepping values.
constexpr int kQuickTestOffset = 86;
constexpr double kPercentMax = 100;

// The voltage pairs of the quick tests (center, percent) and the output
// each drives; the nominal currents between them are only compared with.
struct QuickTestPair {
  int center;
  const char* name;
  bool grid;
};
constexpr QuickTestPair kQuickTestPairs[] = {
    {0, "the triode quick test's anode 1 voltage", false},
    {2, "the triode quick test's anode 2 voltage", false},
    {4, "the triode quick test's grid voltage", true},
    {8, "the pentode quick test's anode voltage", false},
    {10, "the pentode quick test's screen voltage", false},
    {12, "the pentode quick test's grid voltage", true},
};

Status CheckQuickTestLimits(const SetupValues& v) {
  const int first = kLineFirstStepping - 1 + static_cast<int>(v.var2.size()) + kQuickTestOffset;
  for (const QuickTestPair& p : kQuickTestPairs) {
    if (v.quickTest.size() <= static_cast<std::size_t>(p.center + 1)) break;
    const double center = v.quickTest[static_cast<std::size_t>(p.center)];
    const double percent = v.quickTest[static_cast<std::size_t>(p.center + 1)];
    const double lo = p.grid ? kGridFullScale : 0, hi = p.grid ? 0 : kHighVoltageFullScale;
    if (!within(center, lo, hi)) return outside(first + p.center, p.name, center, lo, hi, " V");
    if (!within(percent, 0, kPercentMax))
      return outside(first + p.center + 1, std::string("the step of ") + p.name + " (%)", percent, 0,
                     kPercentMax, "");
    // The test steps to either side of the center.
    const double far = center + std::fabs(center) * percent / 100 * (p.grid ? -1 : 1);
    if (!within(far, lo, hi))
      return Fail("Line " + std::to_string(first + p.center + 1) + ": a step of " + ShortForm(percent) +
                  " % around " + ShortForm(center) + " V takes " + p.name + " to " + ShortForm(far) +
                  " V, outside " + ShortForm(lo) + " to " + ShortForm(hi) + " V");
  }
  return Status::Ok();
}

}  // namespace

Status CheckSetupLimits(const SetupValues& v) { return CheckSetupLimits(v, v.extVheatFlag); }

Status CheckSetupLimits(const SetupValues& v, bool externalSupply) {
  if (!within(v.extVheat, kExtVheatMin, kExtVheatMax))
    return outside(kLineExtVheat, "the external heater supply", v.extVheat, kExtVheatMin, kExtVheatMax, " V");
  if (v.measType < 0 || v.measType > 9) return Fail("the measurement type is not one of 0 to 9");
  const double hmax = HeaterLimit(externalSupply, v.extVheat);
  TypeRanges r = RangesOfType(v.measType, hmax);
  for (auto [min, max] : {std::pair{&r.var1Min, &r.var1Max}, std::pair{&r.var2Min, &r.var2Max},
                          std::pair{&r.const1Min, &r.const1Max}, std::pair{&r.const2Min, &r.const2Max}})
    widenToFullScale(*min, *max, hmax);
  const std::string type = " (measurement type " + std::to_string(v.measType) + ")";
  const std::string swept = std::string(" of the sweep (") + r.var1Name + ")";
  if (!within(v.var1Start, r.var1Min, r.var1Max))
    return outside(kLineVar1Start, "the start" + swept, v.var1Start, r.var1Min, r.var1Max, " V", type);
  if (!within(v.var1Stop, r.var1Min, r.var1Max))
    return outside(kLineVar1Stop, "the stop" + swept, v.var1Stop, r.var1Min, r.var1Max, " V", type);
  if (v.var1Nintv < r.nintvMin || v.var1Nintv > r.nintvMax)
    return outside(kLineNintv, "the number of intervals", v.var1Nintv, r.nintvMin, r.nintvMax, "");
  if (!within(v.const1, r.const1Min, r.const1Max))
    return outside(kLineConst1, std::string("constant 1 (") + r.const1Name + ")", v.const1, r.const1Min,
                   r.const1Max, " V", type);
  if (r.const2Name && !within(v.const2, r.const2Min, r.const2Max))
    return outside(kLineConst2, std::string("constant 2 (") + r.const2Name + ")", v.const2, r.const2Min,
                   r.const2Max, " V", type);
  if (!within(v.delay, r.delayMin, r.delayMax))
    return outside(kLineDelay, "the delay", v.delay, r.delayMin, r.delayMax, " s");
  for (std::size_t k = 0; k < v.var2.size(); ++k)
    if (!within(v.var2[k], r.var2Min, r.var2Max))
      return outside(kLineFirstStepping + static_cast<int>(k),
                     "stepping value " + std::to_string(k + 1) + " (" + r.var2Name + ")", v.var2[k],
                     r.var2Min, r.var2Max, " V", type);
  return CheckQuickTestLimits(v);
}

}  // namespace kx
