#pragma once
// The Save Plot window frmSavePlot.

#include "app/App.h"

namespace kx {

void cmdSavePlot_Click(App& app);  // main window "Save Plot"
void frmSavePlot_Load(App& app);
void frmSavePlot_Unload(App& app);
void cmdSavePlot1_Click(App& app);  // "Save As ..."
void cmdSavePlot2_Click(App& app);  // "Save"

}  // namespace kx
