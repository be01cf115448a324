// The codec at the program's side of the link: the state record's set
// points, lists and calibration go through the instrument's protocol, the
// traffic is shown in the communications window, and the commands are sent.

#include "instrument/CodecAdapters.h"

#include "app/NumberText.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Link.h"
#include "instrument/Traffic.h"

namespace kx {

namespace {

void RefuseSetPoint(App& app, const std::string& name, double volts, bool& blnFault) {
  app.dlg.warning("Error, the set point " + name + " = " + ShortForm(volts) +
                  " V is outside the range of the Kathrix and was not sent");
  blnFault = true;
}

// The voltage the heater field is a fraction of: the external heater supply
// when one is used, else the supply at `vsup`.
double HeaterReference(const AppState& s, double vsup) { return s.chkExtVheat ? s.dblExtVheat : vsup; }

const char* ListName(protocol::SettingsList list) {
  switch (list) {
    case protocol::SettingsList::IaRange:
      return "Ia range";
    case protocol::SettingsList::IsRange:
      return "Is range";
    case protocol::SettingsList::Averaging:
      return "averaging";
    case protocol::SettingsList::Compliance:
      break;
  }
  return "compliance";
}

void Decode(App& app, std::array<double, 7>& row, const std::string& reply, bool& blnFault) {
  EnsureComLoaded(app);
  AppState& s = app.s;
  protocol::ReplyScale k;
  k.vsup = s.dblVsup;
  k.calVa = s.dblCalVar[1];
  k.calVs = s.dblCalVar[2];
  k.calIa = s.dblCalVar[3];
  k.calIs = s.dblCalVar[4];
  k.calSupply = s.dblCalVar[5];
  k.calSaturation = s.dblCalVar[7];
  k.averagingIndex = s.cboAverage;
  k.correction = app.com.chkcorrection;
  const protocol::Reply r = protocol::DecodeReply(reply, k);

  if (r.compliance) s.blnComplianceError = true;  // never cleared here
  s.dblVsupMeasured = r.vpower;
  ShowReply(app.com, r);
  // A gain outside the table leaves that current unknown: refuse the reply
  // rather than store a current scaled by a made-up gain.
  if (!r.gainsKnown()) {
    const bool ia = !r.iaGainIndex;
    app.dlg.warning(std::string("Error, Kathrix returned the gain index \"") +
                    (ia ? r.iaGainText : r.isGainText) + "\" for " + (ia ? "Ia" : "Is") +
                    ", which is outside 0..7");
    blnFault = true;
  }
  row[kColIa] = r.ia;
  row[kColIs] = r.is;
  if (r.vaElectrode) row[kColVa] = *r.vaElectrode;
  if (r.vsElectrode) row[kColVs] = *r.vsElectrode;
  app.pump.repaint(Window::Com);
}

}  // namespace

void SndSettings(App& app, bool& blnFault) {
  EnsureComLoaded(app);
  const AppState& s = app.s;
  // The lists are selection only; an index without a code is never sent.
  protocol::SettingsRefusal refused{};
  const auto codes =
      protocol::EncodeSettings(s.cboIaRange, s.cboIsRange, s.cboAverage, s.cboCompliance, refused);
  if (!codes) {
    app.dlg.warning(std::string("Error, the ") + ListName(refused.list) + " selection " +
                    std::to_string(refused.index) + " has no code; the settings were not sent");
    blnFault = true;
    return;
  }
  ShowSettings(app.com, *codes);
  app.pump.repaint(Window::Com);
  SndString(app, protocol::SettingsCommand(*codes), blnFault);
}

namespace {

// The set points of matrix row i as the instrument's integers at the supply
// voltage vsup.
protocol::SetPointFields FieldsOfRow(const AppState& s, const MeasMatrix& mx, int i, double vsup,
                                     protocol::SetPoints& v) {
  v = {mx(i, kColVa), mx(i, kColVs), mx(i, kColVg), mx(i, kColVf)};
  return protocol::EncodeSetPoints(
      v, {vsup, HeaterReference(s, vsup), s.dblCalVar[1], s.dblCalVar[2], s.dblCalVar[6]});
}

std::optional<UnfitSetPoint> FirstUnfit(const protocol::SetPoints& v, const protocol::SetPointFields& f) {
  if (!f.va) return UnfitSetPoint{"Va", v.va};
  if (!f.vs) return UnfitSetPoint{"Vs", v.vs};
  if (!f.vg) return UnfitSetPoint{"Vg", v.vg};
  if (!f.vf) return UnfitSetPoint{"Vf", v.vf};
  return std::nullopt;
}

}  // namespace

std::optional<UnfitSetPoint> SetPointOutOfRange(const AppState& s, const MeasMatrix& mx, int i, double vsup) {
  protocol::SetPoints v;
  const protocol::SetPointFields f = FieldsOfRow(s, mx, i, vsup, v);
  return FirstUnfit(v, f);
}

void ComposeMeasString(App& app, int i, std::string& strCommandString, protocol::CommandCode strCommand,
                       bool& blnFault) {
  EnsureComLoaded(app);
  protocol::SetPoints v;
  const protocol::SetPointFields f = FieldsOfRow(app.s, app.s.dblMeasMX, i, app.s.dblVsup, v);
  ShowSetPoints(app.com, v, f);
  app.pump.repaint(Window::Com);

  strCommandString.clear();
  if (const auto unfit = FirstUnfit(v, f))
    return RefuseSetPoint(app, unfit->electrode, unfit->volts, blnFault);
  strCommandString = protocol::SetPointCommand(strCommand, f);
}

void SetFilament(App& app, double dblHeaterVoltage, bool& blnFault) {
  EnsureComLoaded(app);
  const auto field = protocol::EncodeHeater(dblHeaterVoltage, HeaterReference(app.s, app.s.dblVsup));
  ShowHeater(app.com, dblHeaterVoltage, field);
  app.pump.repaint(Window::Com);
  if (!field) return RefuseSetPoint(app, "Vf", dblHeaterVoltage, blnFault);
  SndString(app, protocol::HeaterCommand(*field), blnFault);
}

void DeComposeString(App& app, int i, const std::string& strResultString, bool& blnFault) {
  MeasMatrix& mx = app.s.dblMeasMX;
  std::array<double, 7> row{};
  for (int c = 0; c < kMatrixCols; ++c) row[static_cast<std::size_t>(c)] = mx(i, c);
  Decode(app, row, strResultString, blnFault);
  for (int c = 0; c < kMatrixCols; ++c) mx(i, c) = row[static_cast<std::size_t>(c)];
}

void DeComposeStringInto(App& app, std::array<double, 7>& row, const std::string& strResultString,
                         bool& blnFault) {
  Decode(app, row, strResultString, blnFault);
}

}  // namespace kx
