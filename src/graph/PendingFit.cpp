// Placeholders until fitting lands; delete this file when it does.
#include "graph/Fitting.h"

namespace kx {
void FitCurves(App&, int, std::int16_t, double, double) {}
void cmdStore_Click(App&) {}
int FitDvDiaColumn(const AppState&) { return 3; }
}  // namespace kx
