// The codec at the program's side of the link: the state record's set
// points, lists and calibration go through the instrument's protocol, the
// traffic is shown in the communications window, and the commands are sent.

#include "instrument/CodecAdapters.h"

#include "app/App.h"
#include "app/NumberText.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Link.h"
#include "instrument/Traffic.h"

namespace kx {

namespace {

// Turns set points, list selections and calibration from the state record into command text, and
// replies into matrix rows. The composing and decoding functions only read their arguments and
// return a result or a refusal; the procedures around them load the communications window, show
// the values, and then send, store or refuse. Row commands and the range check share
// EncodeRowSetPoints, so both judge a point by the same conversion. A refusal warns and sets
// blnFault, which nothing here clears, so callers start with it false.
std::string SetPointRefusal(const std::string& name, double volts) {
  return "Error, the set point " + name + " = " + ShortForm(volts) +
         " V is outside the range of the Kathrix and was not sent";
}

// The voltage the heater field is a fraction of: the external heater supply
// when one is used, else the supply at `vsup`.
double HeaterReference(const AppState& s, double vsup) { return s.chkExtVheat ? s.dblExtVheat : vsup; }

// Compliance leaves the switch for the final return, so a value outside the enumeration also gets
// a text instead of running off the end.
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

// Stops at the first misfit: if Vs and Vf both fail, Vs alone is reported.
std::optional<UnfitSetPoint> FirstUnfit(const RowSetPoints& e) {
  const protocol::SetPoints& v = e.volts;
  const protocol::SetPointFields& f = e.fields;
  if (!f.va) return UnfitSetPoint{"Va", v.va};
  if (!f.vs) return UnfitSetPoint{"Vs", v.vs};
  if (!f.vg) return UnfitSetPoint{"Vg", v.vg};
  if (!f.vf) return UnfitSetPoint{"Vf", v.vf};
  return std::nullopt;
}

// Only warns and sets the flag. Stopping is up to the caller: the senders return at once, while
// Decode goes on and still stores the row.
void Refuse(App& app, const std::string& why, bool& blnFault) {
  app.dlg.warning(why);
  blnFault = true;
}

void Decode(App& app, std::array<double, 7>& row, const std::string& reply, bool& blnFault) {
  // Must precede the read of chkcorrection, since a closed window is rebuilt here with its start
  // contents.
  EnsureComLoaded(app);
  AppState& s = app.s;
  DecodedRow d = DecodeRow(ReplyScaleOf(s, app.com.chkcorrection), row, reply);
  if (d.reply.compliance) s.blnComplianceError = true;  // never cleared here
  s.dblVsupMeasured = d.reply.vpower;
  ShowReply(app.com, d.reply);
  if (!d.gains) Refuse(app, d.gains.error(), blnFault);
  row = d.row;
  app.pump.repaint(Window::Com);
}

}  // namespace

Result<SettingsText> ComposeSettings(const AppState& s) {
  // The lists are selection only; an index without a code is never sent.
  protocol::SettingsRefusal refused{};
  auto codes = protocol::EncodeSettings(s.cboIaRange, s.cboIsRange, s.cboAverage, s.cboCompliance, refused);
  if (!codes)
    return Fail(std::string("Error, the ") + ListName(refused.list) + " selection " +
                std::to_string(refused.index) + " has no code; the settings were not sent");
  // Built before the next line moves the codes away.
  std::string command = protocol::SettingsCommand(*codes);
  return SettingsText{std::move(*codes), std::move(command)};
}

// vsup is a parameter so that a sweep can be tried at supplies other than the state's, such as 17
// and 22 V before the supply check. With an external heater supply, Vf does not depend on it.
RowSetPoints EncodeRowSetPoints(const AppState& s, const MeasMatrix& mx, int i, double vsup) {
  RowSetPoints e;
  // Matched by position: swapping two columns would still compile but send a voltage to the wrong
  // electrode.
  e.volts = {mx(i, kColVa), mx(i, kColVs), mx(i, kColVg), mx(i, kColVf)};
  e.fields = protocol::EncodeSetPoints(
      e.volts, {vsup, HeaterReference(s, vsup), s.dblCalVar[1], s.dblCalVar[2], s.dblCalVar[6]});
  return e;
}

Result<std::string> ComposeMeasCommand(const AppState& s, const MeasMatrix& mx, int i,
                                       protocol::CommandCode code) {
  const RowSetPoints e = EncodeRowSetPoints(s, mx, i, s.dblVsup);
  if (const auto unfit = FirstUnfit(e)) return Fail(SetPointRefusal(unfit->electrode, unfit->volts));
  return protocol::SetPointCommand(code, e.fields);
}

Result<std::string> ComposeHeaterCommand(const AppState& s, double volts) {
  const auto field = protocol::EncodeHeater(volts, HeaterReference(s, s.dblVsup));
  if (!field) return Fail(SetPointRefusal("Vf", volts));
  return protocol::HeaterCommand(*field);
}

// Scales by the accepted supply, not the measured one: after a ping reading 15 V, DoPing sets
// dblVsup to 19, and later replies are scaled with 19. Calibration entry 6 is absent because it
// goes into the set points instead.
protocol::ReplyScale ReplyScaleOf(const AppState& s, bool correction) {
  protocol::ReplyScale k;
  k.vsup = s.dblVsup;
  k.calVa = s.dblCalVar[1];
  k.calVs = s.dblCalVar[2];
  k.calIa = s.dblCalVar[3];
  k.calIs = s.dblCalVar[4];
  k.calSupply = s.dblCalVar[5];
  k.calSaturation = s.dblCalVar[7];
  k.averagingIndex = s.cboAverage;
  k.correction = correction;
  return k;
}

DecodedRow DecodeRow(const protocol::ReplyScale& k, const std::array<double, 7>& row, std::string_view text) {
  // Starts from a copy of the row, so columns the reply does not supply, the curve number among
  // them, keep their values.
  DecodedRow d{protocol::DecodeReply(text, k), row, Status::Ok()};
  const protocol::Reply& r = d.reply;
  // A gain outside the table leaves that current unknown: refuse the reply
  // rather than store a current scaled by a made-up gain.
  if (!r.gainsKnown()) {
    // When both gains are unknown, the message names Ia.
    const bool ia = !r.iaGainIndex;
    d.gains =
        Fail(std::string("Error, Kathrix returned the gain index \"") + (ia ? r.iaGainText : r.isGainText) +
             "\" for " + (ia ? "Ia" : "Is") + ", which is outside 0..7");
  }
  d.row[kColIa] = r.ia;
  d.row[kColIs] = r.is;
  // Without a corrected voltage the column keeps the set point.
  if (r.vaElectrode) d.row[kColVa] = *r.vaElectrode;
  if (r.vsElectrode) d.row[kColVs] = *r.vsElectrode;
  return d;
}

void SndSettings(App& app, bool& blnFault) {
  EnsureComLoaded(app);
  const auto settings = ComposeSettings(app.s);
  if (!settings) return Refuse(app, settings.error(), blnFault);
  ShowSettings(app.com, settings->codes);
  app.pump.repaint(Window::Com);
  SndString(app, settings->command, blnFault);
}

std::optional<UnfitSetPoint> SetPointOutOfRange(const AppState& s, const MeasMatrix& mx, int i, double vsup) {
  return FirstUnfit(EncodeRowSetPoints(s, mx, i, vsup));
}

void ComposeMeasString(App& app, int i, std::string& strCommandString, protocol::CommandCode strCommand,
                       bool& blnFault) {
  EnsureComLoaded(app);
  const RowSetPoints e = EncodeRowSetPoints(app.s, app.s.dblMeasMX, i, app.s.dblVsup);
  // Shown before the range check, so the window also displays a set point that is then refused.
  ShowSetPoints(app.com, e.volts, e.fields);
  app.pump.repaint(Window::Com);

  // After a refusal the caller holds an empty string, not the previous row's command.
  strCommandString.clear();
  auto command = ComposeMeasCommand(app.s, app.s.dblMeasMX, i, strCommand);
  if (!command) return Refuse(app, command.error(), blnFault);
  strCommandString = std::move(*command);
}

void SetFilament(App& app, double dblHeaterVoltage, bool& blnFault) {
  EnsureComLoaded(app);
  ShowHeater(app.com, dblHeaterVoltage,
             protocol::EncodeHeater(dblHeaterVoltage, HeaterReference(app.s, app.s.dblVsup)));
  app.pump.repaint(Window::Com);
  const auto command = ComposeHeaterCommand(app.s, dblHeaterVoltage);
  if (!command) return Refuse(app, command.error(), blnFault);
  SndString(app, *command, blnFault);
}

// The row is written back even when blnFault gets set; MeasurePoints then makes the curve number
// negative again to mark the point unmeasured.
void DeComposeString(App& app, int i, const std::string& strResultString, bool& blnFault) {
  MeasMatrix& mx = app.s.dblMeasMX;
  std::array<double, 7> row{};
  for (int c = 0; c < kMatrixCols; ++c) row[static_cast<std::size_t>(c)] = mx(i, c);
  Decode(app, row, strResultString, blnFault);
  for (int c = 0; c < kMatrixCols; ++c) mx(i, c) = row[static_cast<std::size_t>(c)];
}

// Spares the matrix, but still updates dblVsupMeasured, which DoPing reads next, and can set
// blnComplianceError.
void DeComposeStringInto(App& app, std::array<double, 7>& row, const std::string& strResultString,
                         bool& blnFault) {
  Decode(app, row, strResultString, blnFault);
}

}  // namespace kx
