// Placeholders until the graph code lands; delete this file when it does.
#include "graph/PlotExport.h"

namespace kx {
void cmdSavePlot_Click(App&) {}
void frmSavePlot_Load(App&) {}
void frmSavePlot_Unload(App&) {}
void cmdSavePlot1_Click(App&) {}
void cmdSavePlot2_Click(App&) {}
}  // namespace kx
