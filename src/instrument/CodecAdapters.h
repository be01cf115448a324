#pragma once
// The program's side of the instrument codec: the state record's set points,
// lists and calibration turned into commands and sent, replies decoded into
// the matrix. The conversions themselves are the protocol's; every value is
// also shown in the communications window.
//
// Each command and reply has a pure part that reads the state and makes the
// command text or the decoded row, and the procedure the run calls, which
// shows the traffic, sends and reports.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/Result.h"
#include "protocol/Codec.h"

namespace kx {

struct App;
struct AppState;
class MeasMatrix;

// ---- the pure parts ------------------------------------------------------------

// The settings command "00" from the compliance, averaging and range lists of
// `s`, with the codes the window shows; refused, in the warning's words, when
// a list's index has no code.
struct SettingsText {
  protocol::SettingsCodes codes;
  std::string command;
};
Result<SettingsText> ComposeSettings(const AppState& s);
// The set points of matrix row i as the instrument's integers at the supply
// voltage vsup with the calibration of `s`, and the values they came from.
struct RowSetPoints {
  protocol::SetPoints volts;
  protocol::SetPointFields fields;
};
RowSetPoints EncodeRowSetPoints(const AppState& s, const MeasMatrix& mx, int i, double vsup);
// The measure or apply command of matrix row i at the state's supply; refused, in the warning's words, when a
// set point's integer does not fit 16 bits.
Result<std::string> ComposeMeasCommand(const AppState& s, const MeasMatrix& mx, int i,
                                       protocol::CommandCode code);
// The heater command "40" for `volts` on the heater's reference (the external
// heater supply when one is used, else the supply); refused, in the warning's
// words, when the field does not fit.
Result<std::string> ComposeHeaterCommand(const AppState& s, double volts);
// What turns a reply into currents and voltages: the state's supply,
// calibration and averaging, and the window's voltage correction.
protocol::ReplyScale ReplyScaleOf(const AppState& s, bool correction);
// A reply decoded into a matrix row: the row's currents, and its electrode
// voltages when the correction gives them; the grid and heater columns keep
// what `row` held. `gains` is refused, in the warning's words, when a gain
// index lies outside 0..7: that current is then 0, the rest is decoded.
struct DecodedRow {
  protocol::Reply reply;
  std::array<double, 7> row{};
  Status gains;
};
DecodedRow DecodeRow(const protocol::ReplyScale& k, const std::array<double, 7>& row, std::string_view text);

// ---- the procedures of the run --------------------------------------------------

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
