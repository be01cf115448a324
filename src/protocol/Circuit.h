#pragma once
// The instrument's fixed circuit and code tables: converter, current shunt,
// voltage dividers, gains and averaging. The command codec converts with these
// values, and so does the simulated instrument on its side of the line.

namespace kx::circuit {

inline constexpr double kVoltsPerStep = 5.0 / 1024.0;  // converter reference over its steps
inline constexpr double kShuntOhm = 17.8;              // Ia and Is shunts
inline constexpr double kHvDividerTop = 470000.0;      // Va and Vs dividers
inline constexpr double kHvDividerBottom = 6800.0;
inline constexpr double kSupplyDividerTop = 6800.0;
inline constexpr double kSupplyDividerBottom = 1800.0;
inline constexpr double kNegDividerTop = 47000.0;
inline constexpr double kNegDividerBottom = 2000.0;
inline constexpr double kNegOffset = 5.0;
inline constexpr double kGridStepsPer50V = 1023.0;  // sign inverted: a negative grid is a positive number
inline constexpr double kGridGuard = 0.00001;       // added before flooring
inline constexpr double kSaturationFactor = 0.6;    // V of output saturation per unit of dblCalVar7

// Gain of the current amplifiers, by gain index 0..7.
inline constexpr int kGainTable[8] = {1, 2, 5, 10, 20, 50, 100, 200};
// Readings averaged with "Automatic" averaging, by the larger gain index.
inline constexpr int kAutoAveragingTable[8] = {1, 1, 1, 1, 2, 2, 4, 8};
// Compliance codes by list index ("200 mA" .. "25 mA", "off !") and their limits in mA.
inline constexpr const char* kComplianceCodes[9] = {"8F", "8C", "AD", "AB", "84", "81", "A4", "A2", "00"};
inline constexpr double kComplianceLimitsMa[9] = {200, 175, 150, 125, 100, 75, 50, 25, 0};
// The limit of a list index. The set-up loader and the settings command
// refuse an index outside the list; should one still come, it reads as the
// default entry 0.
constexpr double ComplianceLimitMa(int index) {
  return kComplianceLimitsMa[index >= 0 && index < 9 ? index : 0];
}
inline constexpr int kAveragingAutomaticCode = 0x40;
inline constexpr int kRangeAutomaticCode = 8;

// Steps of a Va or Vs field per volt of output plus supply.
inline constexpr double kHvStepsPerVolt =
    (kHvDividerBottom / (kHvDividerTop + kHvDividerBottom)) * (1024.0 / 5.0);

}  // namespace kx::circuit
