// Placeholders until the graph code lands; delete this file when it does.
#include "graph/GraphSettings.h"
#include "graph/PlotExport.h"
#include "graph/PlotRenderer.h"

namespace kx {
void UpdateGraphFields(App&) {}
void CheckGraphFields(App&) {}
void GetXmajor(double, double, std::int16_t& t) { t = 10; }
void AutoScale(const MeasMatrix&, int, int, double& m, std::int16_t& t) {
  m = 0.1;
  t = 10;
}
std::int16_t intScale(double, double, double) { return 0; }
void GraphControl_Click(App&) {}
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
