#pragma once
// The instrument's commands and replies as plain values: set points in volts
// become 18-character commands, 38-character replies become currents and
// voltages. Nothing here sends, shows or stores anything; the link, the
// communications window, the simulated instrument and the tests all use these
// same functions.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kx::protocol {

inline constexpr std::size_t kCommandLength = 18;
inline constexpr std::size_t kReplyLength = 38;
inline const std::string kCmdEndOfRun = "300000000000000000";
inline const std::string kCmdPing = "500000000000000000";

// The two characters that open every command.
enum class CommandCode {
  Settings,  // "00": current ranges, averaging and compliance
  Measure,   // "10": set the outputs and reply with a reading
  Apply,     // "20": set the outputs, no reply
  EndOfRun,  // "30": outputs to 0 V, the heater stays
  Heater,    // "40": the heater alone
  Ping,      // "50": reply with a reading of the outputs as they are
};
std::string_view CodeText(CommandCode code);
// Empty for two characters that open no command the instrument knows.
std::optional<CommandCode> CommandCodeFrom(std::string_view text);

// ---- commands -----------------------------------------------------------------

// What turns set points into converter steps: the supply the outputs sit on,
// the heater's reference (the supply, or an external heater supply) and the
// calibration factors of the Va, Vs and Vg outputs (dblCalVar1, 2, 6).
struct OutputScale {
  double vsup = 19.0;
  double vref = 19.0;
  double calVa = 1.0, calVs = 1.0, calVg = 1.0;
};

struct SetPoints {
  double va = 0, vs = 0, vg = 0, vf = 0;
};

// The four integers of a measure or apply command; empty where a set point's
// integer does not fit the 16-bit field (or is no number).
struct SetPointFields {
  std::optional<int> va, vs, vg, vf;
  bool complete() const { return va && vs && vg && vf; }
};

SetPointFields EncodeSetPoints(const SetPoints& v, const OutputScale& k);
// The grid field for `vg` volts with the grid calibration `calVg`, before it
// is floored to the instrument's integer.
double GridField(double vg, double calVg);
// The heater field for `vf` volts on the reference `vref`.
std::optional<int> EncodeHeater(double vf, double vref);
// A measure or apply command with the four fields; the fields must be complete.
std::string SetPointCommand(CommandCode code, const SetPointFields& f);
// "40", twelve zeros and the heater field.
std::string HeaterCommand(int field);

// The codes of the settings command, by list index.
struct SettingsCodes {
  std::string iaRange, isRange, averaging, compliance;
};
// Which list has no code for its index.
enum class SettingsList { IaRange, IsRange, Averaging, Compliance };
struct SettingsRefusal {
  SettingsList list;
  int index;
};
// Empty, with the first list without a code in `refused`, when an index lies
// outside its table.
std::optional<SettingsCodes> EncodeSettings(int iaRange, int isRange, int averaging, int compliance,
                                            SettingsRefusal& refused);
std::string SettingsCommand(const SettingsCodes& c);

// A command as the instrument reads it: its code and its four four-digit
// fields, each a 16-bit two's complement. Empty when it is not 18 characters
// of digits and capital A..F, or its code is none the instrument knows.
struct Command {
  CommandCode code = CommandCode::Ping;
  std::array<int, 4> fields{};
};
std::optional<Command> DecodeCommand(std::string_view command);

// ---- replies ------------------------------------------------------------------

// What turns a reply into currents and voltages: the supply, the calibration
// factors dblCalVar1..5 and 7, the averaging list index and whether the
// voltage correction is on.
struct ReplyScale {
  double vsup = 19.0;
  double calVa = 1.0, calVs = 1.0, calIa = 1.0, calIs = 1.0, calSupply = 1.0, calSaturation = 1.0;
  int averagingIndex = 0;
  bool correction = true;
};

// Everything a reply says, read and converted. A reply cut short reads its
// missing fields as 0 and its missing gain indexes as index 0.
struct Reply {
  std::string status;                 // characters 1..2 as received
  bool compliance = false;            // status 11
  std::array<std::string, 9> text;    // fields 1..8 as received (index 0 unused)
  std::array<int, 9> raw{};           // their values
  double iaSecond = 0, isSecond = 0;  // the second current readings, as read (mA)
  double vaMeasured = 0, vsMeasured = 0, vpower = 0, vneg = 0;
  std::string iaGainText, isGainText;
  std::optional<int> iaGainIndex, isGainIndex;  // empty: outside 0..7
  int averaging = 1;                            // readings the currents were summed over
  double iaAveraged = 0, isAveraged = 0;        // after averaging, before the gains (mA)
  double ia = 0, is = 0;                        // mA; 0 where the gain is unknown
  // The electrode voltages after the shunt drop and saturation, when the
  // voltage correction is on.
  std::optional<double> vaElectrode, vsElectrode;
  bool gainsKnown() const { return iaGainIndex && isGainIndex; }
};
Reply DecodeReply(std::string_view reply, const ReplyScale& k);

// A reply in the instrument's layout: status, fields 1..8 (raw values,
// 16-bit two's complement), the Ia and Is gain indexes in two decimal digits.
std::string EncodeReply(std::string_view status, const std::array<int, 8>& fields, int iaGainIndex,
                        int isGainIndex);

}  // namespace kx::protocol
