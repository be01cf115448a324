#pragma once
// Reading and checking the set-up and graph fields.

#include <optional>
#include <string>
#include <vector>

namespace kx {

struct App;
struct AppState;

// Enter or leave of the set-up, scale, Rload, Pmax and degree fields.
void ProcessFields(App& app);
void CheckMeasFields(App& app);
// Enter or leave of txtVar2.
void ProcessVar2String(App& app);

// The first of the set-up checks that fails, with its correction made in `s`:
// the warning that says what was wrong. None when all pass.
std::optional<std::string> CorrectMeasFields(AppState& s);

// The text of txtVar2 read: its pieces, the stepping values within
// minimum..maximum in their order (at most kMaxSteppingValues), and the
// warnings for the pieces refused, in the order they are shown.
struct SteppingValues {
  std::vector<std::string> parts;
  std::vector<double> values;
  std::vector<std::string> warnings;
};
SteppingValues ReadSteppingValues(const std::string& text, double minimum, double maximum);

}  // namespace kx
