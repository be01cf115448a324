#pragma once
// The program's side of the instrument codec: the state record's set points,
// lists and calibration turned into commands and sent, replies decoded into
// the matrix. The conversions themselves are the protocol's; every value is
// also shown in the communications window.

#include <array>
#include <optional>
#include <string>

#include "app/App.h"
#include "protocol/Codec.h"

namespace kx {

// Settings command "00" from the compliance, averaging and range lists; sent.
void SndSettings(App& app, bool& blnFault);
// Measure or apply command for matrix row i. A set point whose
// integer does not fit 16 bits is refused: warning, blnFault set.
void ComposeMeasString(App& app, int i, std::string& strCommandString, protocol::CommandCode strCommand,
                       bool& blnFault);
// A set point that does not fit the instrument's field: its electrode ("Va",
// "Vs", "Vg" or "Vf") and its voltage.
struct UnfitSetPoint {
  std::string electrode;
  double volts = 0;
};
// The first set point of row i of `mx` that does not fit at the supply
// voltage vsup with the calibration of `s`; none when all four fit.
std::optional<UnfitSetPoint> SetPointOutOfRange(const AppState& s, const MeasMatrix& mx, int i, double vsup);
// Heater command "40" for the given voltage; sent.
void SetFilament(App& app, double dblHeaterVoltage, bool& blnFault);
// Decodes a reply into matrix row i (and dblVsupMeasured, blnComplianceError).
// A gain index outside 0..7 is refused: warning, blnFault set.
void DeComposeString(App& app, int i, const std::string& strResultString, bool& blnFault);
// The same into a row of its own (the supply check's scratch row).
void DeComposeStringInto(App& app, std::array<double, 7>& row, const std::string& strResultString,
                         bool& blnFault);

using protocol::kCmdEndOfRun;
using protocol::kCmdPing;

}  // namespace kx
