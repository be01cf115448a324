#pragma once
// The pieces the two quick-test windows share: keeping an operating point
// inside the instrument's bias ranges, and bringing a window into being.

#include <optional>
#include <string>

namespace kx {
struct App;
}  // namespace kx

namespace kx::qt {

// One row of set points: its center and percent live in the state record,
// its step in volts in the window.
struct SetPointRow {
  double& center;
  double& percent;
  double& step;
};

// Anode-type rows (anode, second anode, screen): center 2..300 V, and the
// step keeps center +- step inside 2..300 V. `column` is the units digit of
// the field code (1 center, 2 percent, 3 step); `number` is the typed value,
// empty when the text was not a number (the previous value is kept then).
// Returns true when anything had to be adjusted.
bool CheckAnodeRow(int column, std::optional<double> number, SetPointRow row);
// The control-grid row: center -50..0 V, center +- step inside -50..0 V.
bool CheckGridRow(int column, std::optional<double> number, SetPointRow row);
// A nominal anode current: 0.01..300 mA.
bool CheckNominalCurrent(std::optional<double> number, double& current);

// A field's text as the checks read it: the point, or the comma of the
// user's locale, as decimal separator.
std::optional<double> FieldNumber(const std::string& text);
// The text of a value in a quick-test field.
std::string FieldText(double v);

// Creates the window's model when it does not exist (hidden), running its
// load handler; does nothing when it exists.
void EnsureTriodeLoaded(App& app);
void EnsurePentodeLoaded(App& app);
void ShowTriode(App& app);
void ShowPentode(App& app);

inline const std::string kAdjustedMessage =
    "Some values have been adjusted to accomodate maximum bias ranges";
inline const std::string kHeaterMessage = "Quicktest only possible when heater is on";
// Asked before a quick test replaces curves that no data file has kept.
inline const std::string kUnsavedCurvesQuestion =
    "The curves measured last have not been saved. The quick test replaces them. Go on?";

}  // namespace kx::qt
