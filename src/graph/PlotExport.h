#pragma once
// The Save Plot window frmSavePlot.

#include <string>

#include "app/Result.h"

namespace kx {

struct App;

void cmdSavePlot_Click(App& app);  // main window "Save Plot"
void frmSavePlot_Load(App& app);
void frmSavePlot_Unload(App& app);
void cmdSavePlot1_Click(App& app);  // "Save As ..."
void cmdSavePlot2_Click(App& app);  // "Save"
// The picture saved to a given path without the dialog (batch runs) at the
// size the canvas has, in the format of its extension (bmp, png, svg or jpg;
// BMP when it has none). False, after the window's warning, when it cannot be
// written or its extension is another one.
bool SavePlotToPath(App& app, const std::string& path);

// The picture format of a file name: its extension when it has one ("bmp",
// "png", "svg", "jpg"; "jpeg" is "jpg"), else the filter chosen in the
// dialog (0 bitmap, 1 PNG, 2 SVG, 3 JPEG), else BMP. Refused, with the message
// that says so, when the name has an extension that is none of these.
Result<std::string> PlotFormatOf(const std::string& path, int selectedFilter = 0);

}  // namespace kx
