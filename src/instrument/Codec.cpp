/*
 * Translates between volts, milliamps and list selections on one side and the instrument's hex
 * strings on the other, showing the intermediate values on the communication panel. Outgoing set
 * points become 16-bit integers and then four hex digits each; settings and heater strings go out
 * through SndString here, while a measurement string is only handed back to the caller. Incoming,
 * one decoder serves both a matrix row and a caller's own row. It uses the same supply voltage and
 * calibration factors as the set points, so changing them between command and reply shifts the
 * decoded voltages. Failures set blnFault, which this code never clears itself.
 */
#include "instrument/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "app/NumberText.h"
#include "instrument/Circuit.h"
#include "instrument/ComWindow.h"
#include "instrument/Link.h"

namespace kx {

namespace {

using namespace circuit;

// Averaging selections below this one, 0..5, stand for the fixed counts 1, 2, 4, 8, 16 and 32;
// with this one the count is looked up from the returned gains.
constexpr int kAverageAutomatic = 6;

// An integer in its 16-bit two's complement, capital hex, right-aligned in a
// field of `width` zeros (639 -> "027F", -103 -> "FF99", 8 -> "08").
std::string HexField(int value, int width) {
  const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Zero yields no digits at all, so the padding below supplies the whole field.
  for (std::uint16_t v = bits; v != 0; v = static_cast<std::uint16_t>(v >> 4))
    digits.insert(digits.begin(), kDigits[v & 0xF]);
  // A value needing more digits than the width is not cut: -103 in a field of 2 would give four
  // characters and shift everything after it in a command.
  if (static_cast<int>(digits.size()) >= width) return digits;
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A raw reply field: hex digits up to the first other character, taken as a
// 16-bit two's-complement value. Empty or no leading digit reads as 0.
int ReadHexField(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    const int d = HexDigitValue(c);
    if (d < 0) break;
    v = (v << 4) | static_cast<unsigned>(d);
  }
  // The narrowing restores the sign: "FF99" is read as 65433 and becomes -103.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Characters [pos, pos + len) of the reply, as far as the reply reaches.
std::string_view Chars(std::string_view s, std::size_t pos, std::size_t len) {
  // substr throws when the start lies past the end, so a reply cut short yields empty fields
  // instead.
  if (pos >= s.size()) return {};
  return s.substr(pos, len);
}

// A set point floored to the instrument's integer; empty when it does not fit
// a 16-bit field (or is not a number at all).
std::optional<int> FloorToField(double v) {
  // The range is tested before the cast because converting an out-of-range double to int is
  // undefined. Flooring goes downward for negatives too: -0.5 becomes -1.
  const double f = std::floor(v);
  if (!std::isfinite(f) || f < -32768.0 || f > 32767.0) return std::nullopt;
  return static_cast<int>(f);
}

void RefuseSetPoint(App& app, const std::string& name, double volts, bool& blnFault) {
  app.dlg.warning("Error, the set point " + name + " = " + ShortForm(volts) +
                  " V is outside the range of the Kathrix and was not sent");
  blnFault = true;
}

double HeaterReference(const AppState& s) { return s.chkExtVheat ? s.dblExtVheat : s.dblVsup; }

// The supply voltage is added here and subtracted again when a measured voltage is decoded;
// likewise the calibration factor multiplies here and divides there. The two formulas have to
// change together.
double HvField(double volts, double vsup, double cal) { return kHvStepsPerVolt * (volts + vsup) * cal; }

// The field follows the square of the voltage ratio: 6 V on a 12 V reference gives 36 * 1024 / 144
// = 256. A zero reference gives infinity or NaN, which FloorToField then rejects.
double HeaterField(double vf, double vref) { return vf * vf * 1024.0 / (vref * vref); }

// Gain index text of a reply: decimal digits; a missing text (an interrupted
// reply) is index 0. Empty optional when the text is no index of the table.
std::optional<int> ReadGainIndex(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // This bound keeps the index inside the gain table: "07" is accepted, "08" is not.
  if (v > 7) return std::nullopt;
  return v;
}

std::string OneDecimal(double v) { return ShortForm(Decimals(v, 1)); }

// The row is both input and output: the two currents are always rewritten, the two voltages only
// when correction is on, and the other columns stay as passed. A reply is read as 2 status
// characters followed by nine fields of 4, 38 characters in all.
void Decode(App& app, std::array<double, 7>& row, const std::string& reply, bool& blnFault) {
  EnsureComLoaded(app);
  AppState& s = app.s;
  ComPanel& com = app.com;
  const std::string_view r(reply);

  // Status.
  const std::string_view status = Chars(r, 0, 2);
  com.lblStat = std::string(status);
  // The compliance flag is only raised here; a later reply with another status does not reset it.
  if (ReadHexField(status) == 0x11) s.blnComplianceError = true;

  double vaMeasured = 0.0;
  double vsMeasured = 0.0;
  std::optional<int> iaGainIndex;
  std::optional<int> isGainIndex;
  std::string_view iaGainText;
  std::string_view isGainText;
  for (int k = 1; k <= 9; ++k) {
    // Field k starts at 4k - 2, just behind the status: field 1 at position 2, field 9 at position
    // 34.
    const std::string_view field = Chars(r, static_cast<std::size_t>(4 * k - 2), 4);
    const double raw = ReadHexField(field);
    if (k <= 8) {
      com.lblStr[static_cast<std::size_t>(k)] = std::string(field);
      com.lblInt[static_cast<std::size_t>(k)] = std::to_string(static_cast<int>(raw));
    }
    // The modulo keeps the reference on a valid element when k is 9; that case does not write
    // through it.
    std::string& val = com.lblVal[static_cast<std::size_t>(k % 9)];  // fields 1..8 only
    switch (k) {
      case 1:
        // Steps become volts across the shunt, then milliamps through it. The result still
        // contains the averaging sum and the amplifier gain, which are divided out after the loop,
        // once field 9 has supplied the gain indices.
        row[kColIa] = raw * kVoltsPerStep * 1000.0 * s.dblCalVar[3] / kShuntOhm;
        break;
      case 2:
        val = OneDecimal(raw * kVoltsPerStep * 1000.0 * s.dblCalVar[3] / kShuntOhm);
        break;
      case 3:
        row[kColIs] = raw * kVoltsPerStep * 1000.0 * s.dblCalVar[4] / kShuntOhm;
        break;
      case 4:
        val = OneDecimal(raw * kVoltsPerStep * 1000.0 * s.dblCalVar[4] / kShuntOhm);
        break;
      case 5:
        // The divider ratio scales the reading back up to the full voltage, and subtracting the
        // supply undoes the offset added in HvField.
        vaMeasured =
            raw * kVoltsPerStep * ((kHvDividerTop + kHvDividerBottom) / (kHvDividerBottom * s.dblCalVar[1])) -
            s.dblVsup;
        val = OneDecimal(vaMeasured);
        break;
      case 6:
        vsMeasured =
            raw * kVoltsPerStep * ((kHvDividerTop + kHvDividerBottom) / (kHvDividerBottom * s.dblCalVar[2])) -
            s.dblVsup;
        val = OneDecimal(vsMeasured);
        break;
      case 7:
        // The measured supply is stored separately; the voltages decoded above use the set value
        // dblVsup.
        s.dblVsupMeasured = raw * kVoltsPerStep *
                            ((kSupplyDividerTop + kSupplyDividerBottom) / kSupplyDividerBottom) *
                            s.dblCalVar[5];
        val = OneDecimal(s.dblVsupMeasured);
        break;
      case 8:
        // At raw 1024 the first term vanishes and the result is kNegOffset itself.
        val = OneDecimal(((kNegDividerTop + kNegDividerBottom) / kNegDividerBottom) * kNegOffset *
                             (raw / 1024.0 - 1.0) +
                         kNegOffset);
        break;
      case 9:
        // The reply carries Ia before Is, the reverse of their order in the settings command.
        iaGainText = Chars(field, 0, 2);
        isGainText = Chars(field, 2, 2);
        com.lblIaRetGainHex = std::string(iaGainText);
        com.lblIsRetGainHex = std::string(isGainText);
        iaGainIndex = ReadGainIndex(iaGainText);
        isGainIndex = ReadGainIndex(isGainText);
        com.lblIaRetGainDec = iaGainIndex ? std::to_string(kGainTable[*iaGainIndex]) : "?";
        com.lblIsRetGainDec = isGainIndex ? std::to_string(kGainTable[*isGainIndex]) : "?";
        break;
      default:
        break;
    }
  }

  // Averaging count.
  int count = 1;
  // Automatic averaging takes its count from the larger of the two gain indices, an unreadable one
  // counting as 0. A fixed selection is a power of two, so index 3 gives 8; a selection outside
  // the list leaves the count at 1.
  if (s.cboAverage == kAverageAutomatic) {
    count = kAutoAveragingTable[std::max(iaGainIndex.value_or(0), isGainIndex.value_or(0))];
  } else if (s.cboAverage >= 0 && s.cboAverage < kAverageAutomatic) {
    count = 1 << s.cboAverage;
  }
  row[kColIa] /= count;
  row[kColIs] /= count;
  // These labels show the currents averaged but not yet divided by the gain.
  com.lblVal[1] = OneDecimal(row[kColIa]);
  com.lblVal[3] = OneDecimal(row[kColIs]);
  com.lblActualAverage = std::to_string(count);

  // A gain outside the table leaves that current unknown: refuse the reply
  // rather than store a current scaled by a made-up gain.
  if (!iaGainIndex || !isGainIndex) {
    // When both indices are bad, the single warning names Ia.
    const bool ia = !iaGainIndex;
    const std::string text(ia ? iaGainText : isGainText);
    app.dlg.warning(std::string("Error, Kathrix returned the gain index \"") + text + "\" for " +
                    (ia ? "Ia" : "Is") + ", which is outside 0..7");
    blnFault = true;
  }
  row[kColIa] = iaGainIndex ? row[kColIa] / kGainTable[*iaGainIndex] : 0.0;
  row[kColIs] = isGainIndex ? row[kColIs] / kGainTable[*isGainIndex] : 0.0;

  // Voltage correction: the measured outputs less the shunt drop and the
  // saturation voltage give the electrode voltages.
  if (com.chkcorrection) {
    // This has to follow the gain division, since the shunt drop needs the true current: milliamps
    // / 1000 * ohms gives volts. Without correction the row keeps the voltages it came with.
    row[kColVa] = vaMeasured - (row[kColIa] / 1000.0) * kShuntOhm - s.dblCalVar[7] * kSaturationFactor;
    row[kColVs] = vsMeasured - (row[kColIs] / 1000.0) * kShuntOhm - s.dblCalVar[7] * kSaturationFactor;
  }
  app.pump.repaint(Window::Com);
}

}  // namespace

void SndSettings(App& app, bool& blnFault) {
  EnsureComLoaded(app);
  const AppState& s = app.s;
  // The lists are selection only; an index without a code is never sent.
  const auto refuse = [&](const char* list, int index) {
    app.dlg.warning(std::string("Error, the ") + list + " selection " + std::to_string(index) +
                    " has no code; the settings were not sent");
    blnFault = true;
  };
  // The checks come before any label is changed and before the compliance index reaches its table;
  // the first bad selection ends the call.
  if (s.cboIaRange < 0 || s.cboIaRange > 8) return refuse("Ia range", s.cboIaRange);
  if (s.cboIsRange < 0 || s.cboIsRange > 8) return refuse("Is range", s.cboIsRange);
  if (s.cboAverage < 0 || s.cboAverage > 6) return refuse("averaging", s.cboAverage);
  if (s.cboCompliance < 0 || s.cboCompliance > 8) return refuse("compliance", s.cboCompliance);

  const std::string ia = HexField(s.cboIaRange, 2);
  const std::string is = HexField(s.cboIsRange, 2);
  // The count itself is sent, not the index: selection 3 gives "08", and the automatic selection 6
  // gives "40".
  const std::string average = HexField(1 << s.cboAverage, 2);
  const std::string compliance = kComplianceCodes[s.cboCompliance];
  app.com.lblIaGain = ia;
  app.com.lblIsGain = is;
  app.com.lblAverage = average;
  app.com.lblCompliance = compliance;
  app.pump.repaint(Window::Com);
  SndString(app, "00" + std::string("00000000") + compliance + average + is + ia, blnFault);
}

namespace {

// The instrument's integers for the set points of matrix row i at the supply
// voltage vsup; each empty when it does not fit its field.
struct SetPointFields {
  std::optional<int> va, vs, vg, vf;
};

// The supply is a parameter so that a row can be tested against a voltage other than the stored
// one. It affects both high voltages, and the heater only while no external heater supply is
// selected.
SetPointFields FieldsOfRow(const AppState& s, int i, double vsup) {
  const MeasMatrix& mx = s.dblMeasMX;
  const double vref = s.chkExtVheat ? s.dblExtVheat : vsup;
  // The order must match the members va, vs, vg, vf. The grid term is negated: -50 V at
  // calibration 1 gives kGridStepsPer50V + kGridGuard before flooring.
  return {FloorToField(HvField(mx(i, kColVa), vsup, s.dblCalVar[1])),
          FloorToField(HvField(mx(i, kColVs), vsup, s.dblCalVar[2])),
          FloorToField(mx(i, kColVg) * -kGridStepsPer50V * s.dblCalVar[6] / 50.0 + kGridGuard),
          FloorToField(HeaterField(mx(i, kColVf), vref))};
}

}  // namespace

// Names the first set point that does not fit, in the same order in which ComposeMeasString
// refuses them, but without a warning or any change of state.
std::string SetPointOutOfRange(const AppState& s, int i, double vsup) {
  const SetPointFields f = FieldsOfRow(s, i, vsup);
  return !f.va ? "Va" : !f.vs ? "Vs" : !f.vg ? "Vg" : !f.vf ? "Vf" : "";
}

void ComposeMeasString(App& app, int i, std::string& strCommandString, const std::string& strCommand,
                       bool& blnFault) {
  EnsureComLoaded(app);
  const AppState& s = app.s;
  const MeasMatrix& mx = s.dblMeasMX;
  const double va = mx(i, kColVa);
  const double vs = mx(i, kColVs);
  const double vg = mx(i, kColVg);
  const double vf = mx(i, kColVf);

  // All four are converted before any is refused, so the panel can show the good fields beside a
  // "---" for the bad one.
  const auto [fa, fs, fg, ff] = FieldsOfRow(s, i, s.dblVsup);

  ComPanel& com = app.com;
  com.lblValueVa = ShortForm(Decimals(va, 1));
  com.lblValueVs = ShortForm(Decimals(vs, 1));
  com.lblValueVg = ShortForm(Decimals(vg, 2));
  com.lblValueVf = ShortForm(Decimals(vf, 2));
  const auto show = [](std::string& integer, std::string& hex, const std::optional<int>& f) {
    integer = f ? std::to_string(*f) : "---";
    hex = f ? HexField(*f, 4) : "---";
  };
  show(com.lblIntegerVa, com.lblStringVa, fa);
  show(com.lblIntegerVs, com.lblStringVs, fs);
  show(com.lblIntegerVg, com.lblStringVg, fg);
  show(com.lblIntegerVf, com.lblStringVf, ff);
  app.pump.repaint(Window::Com);

  // Cleared before the checks so that a refused row cannot leave an earlier command in the
  // caller's string.
  strCommandString.clear();
  if (!fa) return RefuseSetPoint(app, "Va", va, blnFault);
  if (!fs) return RefuseSetPoint(app, "Vs", vs, blnFault);
  if (!fg) return RefuseSetPoint(app, "Vg", vg, blnFault);
  if (!ff) return RefuseSetPoint(app, "Vf", vf, blnFault);
  strCommandString = strCommand + HexField(*fa, 4) + HexField(*fs, 4) + HexField(*fg, 4) + HexField(*ff, 4);
}

void SetFilament(App& app, double dblHeaterVoltage, bool& blnFault) {
  EnsureComLoaded(app);
  ComPanel& com = app.com;
  // The other three outputs are sent as raw zero fields, without passing through the set point
  // formulas, and the panel shows them that way.
  com.lblValueVa = com.lblValueVs = com.lblValueVg = "0";
  com.lblIntegerVa = com.lblIntegerVs = com.lblIntegerVg = "0";
  com.lblStringVa = com.lblStringVs = com.lblStringVg = "0000";
  const auto ff = FloorToField(HeaterField(dblHeaterVoltage, HeaterReference(app.s)));
  com.lblValueVf = ShortForm(dblHeaterVoltage);
  com.lblIntegerVf = ff ? std::to_string(*ff) : "---";
  com.lblStringVf = ff ? HexField(*ff, 4) : "---";
  app.pump.repaint(Window::Com);
  if (!ff) return RefuseSetPoint(app, "Vf", dblHeaterVoltage, blnFault);
  // Same layout as a measurement command: a two-character code, twelve digits for Va, Vs and Vg,
  // then four for the heater.
  SndString(app, "40" + std::string("000000000000") + HexField(*ff, 4), blnFault);
}

void DeComposeString(App& app, int i, const std::string& strResultString, bool& blnFault) {
  MeasMatrix& mx = app.s.dblMeasMX;
  std::array<double, 7> row{};
  for (int c = 0; c < kMatrixCols; ++c) row[static_cast<std::size_t>(c)] = mx(i, c);
  Decode(app, row, strResultString, blnFault);
  // The row is written back even when the decoder reported a fault, with 0 for a current whose
  // gain was refused, so blnFault has to be checked before the row is used.
  for (int c = 0; c < kMatrixCols; ++c) mx(i, c) = row[static_cast<std::size_t>(c)];
}

// Leaves the measurement matrix alone, but the panel, the measured supply voltage and the
// compliance flag are still updated as for a matrix row.
void DeComposeStringInto(App& app, std::array<double, 7>& row, const std::string& strResultString,
                         bool& blnFault) {
  Decode(app, row, strResultString, blnFault);
}

}  // namespace kx
