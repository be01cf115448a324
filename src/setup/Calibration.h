#pragma once
// Calibration file and the calibration window frmCal.

#include <string>

namespace kx {

struct App;

// The names of the factors 1..10 as the calibration window labels them.
// The reach of a factor's slider in the calibration window, in thousandths
// of the factor (0.900 .. 1.100).
inline constexpr int kSliderMin = 900;
inline constexpr int kSliderMax = 1100;

inline constexpr const char* kCalFactorNames[11] = {"",         "Va Gain",  "Vs Gain",    "Ia Gain",
                                                    "Is Gain",  "Vsupp",    "Vgrid Gain", "Vsat",
                                                    "not used", "not used", "not used"};

void LoadCalFile(App& app);
// Writes the file whole or not at all; false (after a warning) on failure.
bool SaveCalFile(App& app);
void cmdCalibration_Click(App& app);  // main window "Cal."
void frmCal_Load(App& app);
void frmCal_Unload(App& app);
// Click of any slider; app.cal.slrCalVal holds the positions. A factor takes
// its slider's position once that slider has been moved; until then a factor
// beyond the sliders' reach stays as it is.
void UpdateCalVal(App& app);
void cmdSaveCal_Click(App& app);

}  // namespace kx
