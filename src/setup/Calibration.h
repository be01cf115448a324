#pragma once
// Calibration file and the calibration window frmCal.

#include <string>

#include "app/App.h"

namespace kx {

void LoadCalFile(App& app);
// Writes the file whole or not at all; false (after a warning) on failure.
bool SaveCalFile(App& app);
void cmdCalibration_Click(App& app);  // main window "Cal."
void frmCal_Load(App& app);
void frmCal_Unload(App& app);
void UpdateCalVal(App& app);  // Click of any slider; app.cal.slrCalVal holds the positions
void cmdSaveCal_Click(App& app);

}  // namespace kx
