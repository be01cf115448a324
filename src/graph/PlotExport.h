#pragma once
// The Save Plot window frmSavePlot.

#include <string>

#include "app/App.h"

namespace kx {

void cmdSavePlot_Click(App& app);  // main window "Save Plot"
void frmSavePlot_Load(App& app);
void frmSavePlot_Unload(App& app);
void cmdSavePlot1_Click(App& app);  // "Save As ..."
void cmdSavePlot2_Click(App& app);  // "Save"
// The picture saved to a given path without the dialog (batch runs), in the
// format of its extension (bmp, png or svg; BMP for any other). False, after
// the window's warning, when it cannot be written.
bool SavePlotToPath(App& app, const std::string& path);

}  // namespace kx
