/*
 * Converts set points and list indexes into the instrument's hexadecimal commands and turns
 * replies back into currents and voltages. Outgoing values are scaled to converter steps, floored
 * and range-checked before a command string is built, so a value that does not fit shows up as an
 * empty optional first. Replies are cut up by fixed character positions, then scaled, averaged,
 * divided by gain and finally corrected, each stage using the one before. The functions share only
 * constant tables and keep no state between calls.
 */
#include "protocol/Codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "protocol/Circuit.h"
#include "protocol/Hex.h"

namespace kx::protocol {

namespace {

using namespace circuit;

// List index, not the code sent: EncodeSettings shifts 1 by it, which gives 0x40, the automatic
// averaging code.
constexpr int kAverageAutomatic = 6;

// A set point floored to the instrument's integer; empty when it does not fit
// a 16-bit field (or is not a number at all).
std::optional<int> FloorToField(double v) {
  const double f = std::floor(v);
  // Tested before the cast, since converting a double beyond the range of int is undefined
  // behaviour.
  if (!std::isfinite(f) || f < -32768.0 || f > 32767.0) return std::nullopt;
  return static_cast<int>(f);
}

// With vsup 19 and cal 1, 250 V gives 2.9208 * 269 = 785.7, floored later to 785.
double HvField(double volts, double vsup, double cal) { return kHvStepsPerVolt * (volts + vsup) * cal; }

// Goes by the square of the voltage: 6.3 V on a 19 V reference gives 39.69 * 1024 / 361 = 112.6,
// floored to 112.
double HeaterField(double vf, double vref) { return vf * vf * 1024.0 / (vref * vref); }

// Characters [pos, pos + len) of the reply, as far as the reply reaches.
std::string_view Chars(std::string_view s, std::size_t pos, std::size_t len) {
  // substr throws when pos lies beyond the end, so a short reply is caught here; substr itself
  // trims len.
  if (pos >= s.size()) return {};
  return s.substr(pos, len);
}

// Gain index text of a reply: decimal digits; a missing text (an interrupted
// reply) is index 0. Empty when the text is no index of the table.
std::optional<int> ReadGainIndex(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > 7) return std::nullopt;
  return v;
}

// Still includes the amplifier gain and the summed readings; DecodeReply divides both out later.
double Current(int raw, double cal) { return raw * kVoltsPerStep * 1000.0 * cal / kShuntOhm; }

// Inverse of HvField, so cal divides here: raw 785 with cal 1 and vsup 19 reads 268.76 - 19 =
// 249.76 V.
double HighVoltage(int raw, double cal, double vsup) {
  return raw * kVoltsPerStep * ((kHvDividerTop + kHvDividerBottom) / (kHvDividerBottom * cal)) - vsup;
}

}  // namespace

// The guard keeps a product that rounding left just under a whole number from losing a step: -50 V
// gives 1023.00001, floored to 1023.
double GridField(double vg, double calVg) { return vg * -kGridStepsPer50V * calVg / 50.0 + kGridGuard; }

SetPointFields EncodeSetPoints(const SetPoints& v, const OutputScale& k) {
  SetPointFields f;
  f.va = FloorToField(HvField(v.va, k.vsup, k.calVa));
  f.vs = FloorToField(HvField(v.vs, k.vsup, k.calVs));
  f.vg = FloorToField(GridField(v.vg, k.calVg));
  f.vf = EncodeHeater(v.vf, k.vref);
  return f;
}

std::optional<int> EncodeHeater(double vf, double vref) { return FloorToField(HeaterField(vf, vref)); }

namespace {
constexpr std::array<std::pair<CommandCode, std::string_view>, 6> kCommandCodes{{
    {CommandCode::Settings, "00"},
    {CommandCode::Measure, "10"},
    {CommandCode::Apply, "20"},
    {CommandCode::EndOfRun, "30"},
    {CommandCode::Heater, "40"},
    {CommandCode::Ping, "50"},
}};
}  // namespace

std::string_view CodeText(CommandCode code) {
  for (const auto& [c, text] : kCommandCodes)
    if (c == code) return text;
  return {};
}

std::optional<CommandCode> CommandCodeFrom(std::string_view text) {
  for (const auto& [c, t] : kCommandCodes)
    if (t == text) return c;
  return std::nullopt;
}

std::string SetPointCommand(CommandCode code, const SetPointFields& f) {
  // Dereferences all four optionals unchecked, which is undefined for an empty one; test
  // complete() first.
  return std::string(CodeText(code)) + HexField(*f.va, 4) + HexField(*f.vs, 4) + HexField(*f.vg, 4) +
         HexField(*f.vf, 4);
}

// The zeros fill the Va, Vs and Vg places, so the heater value sits where SetPointCommand puts it.
std::string HeaterCommand(int field) {
  return std::string(CodeText(CommandCode::Heater)) + std::string("000000000000") + HexField(field, 4);
}

std::optional<SettingsCodes> EncodeSettings(int iaRange, int isRange, int averaging, int compliance,
                                            SettingsRefusal& refused) {
  // The comma expression records the refusal, then returns empty. On success `refused` is left
  // untouched.
  if (iaRange < 0 || iaRange > 8) return refused = {SettingsList::IaRange, iaRange}, std::nullopt;
  if (isRange < 0 || isRange > 8) return refused = {SettingsList::IsRange, isRange}, std::nullopt;
  if (averaging < 0 || averaging > 6) return refused = {SettingsList::Averaging, averaging}, std::nullopt;
  if (compliance < 0 || compliance > 8) return refused = {SettingsList::Compliance, compliance}, std::nullopt;
  // Averaging is sent as a power of two: index 3 becomes "08". Range index 8 is the automatic
  // code.
  return SettingsCodes{HexField(iaRange, 2), HexField(isRange, 2), HexField(1 << averaging, 2),
                       kComplianceCodes[compliance]};
}

// The codes go out in reverse of the parameter order of EncodeSettings. Indexes 8, 8, 6, 0 give
// "00", eight zeros, then "8F400808".
std::string SettingsCommand(const SettingsCodes& c) {
  return std::string(CodeText(CommandCode::Settings)) + std::string("00000000") + c.compliance + c.averaging +
         c.isRange + c.iaRange;
}

std::optional<Command> DecodeCommand(std::string_view command) {
  if (command.size() != kCommandLength) return std::nullopt;
  const auto code = CommandCodeFrom(command.substr(0, 2));
  if (!code) return std::nullopt;
  Command c;
  c.code = *code;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto v = ParseCommandHex(command.substr(2 + 4 * k, 4));
    if (!v) return std::nullopt;
    // Passing through 16 bits restores the sign: "FF99" is 65433 and becomes -103.
    c.fields[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(*v));
  }
  return c;
}

Reply DecodeReply(std::string_view r, const ReplyScale& k) {
  Reply out;
  const std::string_view status = Chars(r, 0, 2);
  out.status = std::string(status);
  out.compliance = ReadHexField(status) == 0x11;
  for (std::size_t f = 1; f <= 8; ++f) {
    // Field 1 starts at character 2 and field 8 at 30, so the gain indexes follow at 34.
    const std::string_view field = Chars(r, 4 * f - 2, 4);
    out.text[f] = std::string(field);
    out.raw[f] = ReadHexField(field);
  }
  double ia = Current(out.raw[1], k.calIa);
  out.iaSecond = Current(out.raw[2], k.calIa);
  double is = Current(out.raw[3], k.calIs);
  out.isSecond = Current(out.raw[4], k.calIs);
  out.vaMeasured = HighVoltage(out.raw[5], k.calVa, k.vsup);
  out.vsMeasured = HighVoltage(out.raw[6], k.calVs, k.vsup);
  out.vpower = out.raw[7] * kVoltsPerStep *
               ((kSupplyDividerTop + kSupplyDividerBottom) / kSupplyDividerBottom) * k.calSupply;
  // Raw 1024 reads as +5 V and raw 0 as 24.5 * 5 * -1 + 5 = -117.5 V.
  out.vneg =
      ((kNegDividerTop + kNegDividerBottom) / kNegDividerBottom) * kNegOffset * (out.raw[8] / 1024.0 - 1.0) +
      kNegOffset;

  const std::string_view gains = Chars(r, 34, 4);
  out.iaGainText = std::string(Chars(gains, 0, 2));
  out.isGainText = std::string(Chars(gains, 2, 2));
  out.iaGainIndex = ReadGainIndex(out.iaGainText);
  out.isGainIndex = ReadGainIndex(out.isGainText);

  if (k.averagingIndex == kAverageAutomatic) {
    // Indexes 3 and 6 give 4 readings; an unknown index counts as 0 here.
    out.averaging = kAutoAveragingTable[std::max(out.iaGainIndex.value_or(0), out.isGainIndex.value_or(0))];
  } else if (k.averagingIndex >= 0 && k.averagingIndex < kAverageAutomatic) {
    // Any other index leaves the default of 1, so the divisions below never meet a zero.
    out.averaging = 1 << k.averagingIndex;
  }
  ia /= out.averaging;
  is /= out.averaging;
  out.iaAveraged = ia;
  out.isAveraged = is;
  // A gain outside the table leaves that current unknown.
  out.ia = out.iaGainIndex ? ia / kGainTable[*out.iaGainIndex] : 0.0;
  out.is = out.isGainIndex ? is / kGainTable[*out.isGainIndex] : 0.0;

  // The measured outputs less the shunt drop and the saturation voltage give
  // the electrode voltages.
  if (k.correction) {
    // The drop takes mA to A: 100 mA across 17.8 ohm is 1.78 V. With an unknown gain the current
    // is 0 and only the saturation part is subtracted.
    out.vaElectrode = out.vaMeasured - (out.ia / 1000.0) * kShuntOhm - k.calSaturation * kSaturationFactor;
    out.vsElectrode = out.vsMeasured - (out.is / 1000.0) * kShuntOhm - k.calSaturation * kSaturationFactor;
  }
  return out;
}

std::string EncodeReply(std::string_view status, const std::array<int, 8>& fields, int iaGainIndex,
                        int isGainIndex) {
  // Status is copied without padding; it must be two characters or every later field shifts from
  // where DecodeReply looks.
  std::string reply(status);
  for (int f : fields) reply += HexField(f, 4);
  const auto twoDigits = [](int v) {
    // Clamping keeps each index at two digits. An index of 8 to 99 is still written, and
    // DecodeReply reports it as unknown.
    const int d = std::clamp(v, 0, 99);
    return std::string{static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
  };
  return reply + twoDigits(iaGainIndex) + twoDigits(isGainIndex);
}

}  // namespace kx::protocol
