// Placeholders until the graph code lands; delete this file when it does.
#include "graph/PlotExport.h"
#include "graph/PlotRenderer.h"

namespace kx {
void DrawPicture(App&) {}
void picScreen_MouseDown(App&, double, double) {}
void picScreen_Click(App&) {}
void txtTitle_Confirm(App&) {}
void cmdSavePlot_Click(App&) {}
void frmSavePlot_Load(App&) {}
void frmSavePlot_Unload(App&) {}
void cmdSavePlot1_Click(App&) {}
void cmdSavePlot2_Click(App&) {}
}  // namespace kx
