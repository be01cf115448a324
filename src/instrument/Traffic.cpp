/*
 * Numbers the codec has already worked out become label texts in the window's model, where each
 * call overwrites what the previous command or reply left. Values that may be absent are shown as
 * a marker instead of a number. The send and echo lines alone accumulate, so a command must clear
 * them before its first character is shown.
 */
#include "instrument/Traffic.h"

#include <string>

#include "app/NumberText.h"
#include "protocol/Circuit.h"
#include "protocol/Hex.h"

namespace kx {

namespace {

std::string OneDecimal(double v) { return ShortForm(Decimals(v, 1)); }

// Both labels take the marker together, so a new hex text never stands beside the integer of an
// earlier command.
void ShowField(std::string& integer, std::string& hex, const std::optional<int>& f) {
  integer = f ? std::to_string(*f) : "---";
  hex = f ? protocol::HexField(*f, 4) : "---";
}

// An index that is present must lie within kGainTable, as the lookup itself has no range check; an
// absent one shows "?".
std::string Gain(const std::optional<int>& index) {
  return index ? std::to_string(circuit::kGainTable[*index]) : "?";
}

}  // namespace

// The volts shown are the requested ones, rounded to one decimal for Va and Vs and two for Vg and
// Vf. A set point that does not fit its field therefore still shows its volts beside the markers.
void ShowSetPoints(ComPanel& com, const protocol::SetPoints& v, const protocol::SetPointFields& f) {
  com.lblValueVa = ShortForm(Decimals(v.va, 1));
  com.lblValueVs = ShortForm(Decimals(v.vs, 1));
  com.lblValueVg = ShortForm(Decimals(v.vg, 2));
  com.lblValueVf = ShortForm(Decimals(v.vf, 2));
  ShowField(com.lblIntegerVa, com.lblStringVa, f.va);
  ShowField(com.lblIntegerVs, com.lblStringVs, f.vs);
  ShowField(com.lblIntegerVg, com.lblStringVg, f.vg);
  ShowField(com.lblIntegerVf, com.lblStringVf, f.vf);
}

// The zeros are written out as text so that the set points of an earlier measure command do not
// stay on view; only the heater field can be absent.
void ShowHeater(ComPanel& com, double volts, const std::optional<int>& field) {
  com.lblValueVa = com.lblValueVs = com.lblValueVg = "0";
  com.lblIntegerVa = com.lblIntegerVs = com.lblIntegerVg = "0";
  com.lblStringVa = com.lblStringVs = com.lblStringVg = "0000";
  com.lblValueVf = ShortForm(volts);
  ShowField(com.lblIntegerVf, com.lblStringVf, field);
}

void ShowSettings(ComPanel& com, const protocol::SettingsCodes& c) {
  com.lblIaGain = c.iaRange;
  com.lblIsGain = c.isRange;
  com.lblAverage = c.averaging;
  com.lblCompliance = c.compliance;
}

void ShowReply(ComPanel& com, const protocol::Reply& r) {
  com.lblStat = r.status;
  // The labels are numbered from 1, so slot 0 of the arrays is not touched here. These two columns
  // show the reply as it came, the values below what was worked out from it.
  for (std::size_t k = 1; k <= 8; ++k) {
    com.lblStr[k] = r.text[k];
    com.lblInt[k] = std::to_string(r.raw[k]);
  }
  com.lblVal[1] = OneDecimal(r.iaAveraged);
  com.lblVal[2] = OneDecimal(r.iaSecond);
  com.lblVal[3] = OneDecimal(r.isAveraged);
  com.lblVal[4] = OneDecimal(r.isSecond);
  com.lblVal[5] = OneDecimal(r.vaMeasured);
  com.lblVal[6] = OneDecimal(r.vsMeasured);
  com.lblVal[7] = OneDecimal(r.vpower);
  com.lblVal[8] = OneDecimal(r.vneg);
  com.lblIaRetGainHex = r.iaGainText;
  com.lblIsRetGainHex = r.isGainText;
  com.lblIaRetGainDec = Gain(r.iaGainIndex);
  com.lblIsRetGainDec = Gain(r.isGainIndex);
  // This is the averaging the reply reports, kept apart from lblAverage, which shows the code
  // passed to ShowSettings.
  com.lblActualAverage = std::to_string(r.averaging);
}

void ShowCommandStart(ComPanel& com) {
  com.lblStringSend.clear();
  com.lblStringEcho.clear();
}

void ShowSent(ComPanel& com, char c) { com.lblStringSend.push_back(c); }

void ShowEcho(ComPanel& com, char c) { com.lblStringEcho.push_back(c); }

}  // namespace kx
