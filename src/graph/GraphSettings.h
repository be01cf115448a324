#pragma once
// Graph settings: axis quantities, scale modes, ticks and their checks.

#include <cstdint>
#include <string>

namespace kx {

struct App;
struct AppState;
class MeasMatrix;

// The axis fields shown from the axis values; the second form is the set-up
// handlers'.
void UpdateGraphFields(AppState& s);
void UpdateGraphFields(App& app);
void CheckGraphFields(App& app);
void GetXmajor(double dblXmin, double dblXmax, std::int16_t& intXmajor);
void AutoScale(const MeasMatrix& mx, int startRow, int column, double& maximum, std::int16_t& ticks);
std::int16_t intScale(double dblVal, double dblMin, double dblMax);
// Click of cboY1Var, cboY2Var, cboXScale, cboY1Scale, cboY2Scale, cboY1Line,
// cboY2Line, cboY1Marker, cboY2Marker, chkColor, chkGrid and the title options.
void GraphControl_Click(App& app);

// Where a Y axis takes its curves from, and its texts, by the index of
// cboY1Var / cboY2Var (an index outside the list counts as "  none").
struct YQuantity {
  int index;  // 0 none, 1..7
  int row;    // first row of the source region
  int column;
  std::string unit;     // text of lblY1Unit / lblY2Unit
  std::string caption;  // axis caption on the plot
  std::string name;     // as the read-out's status line names it: "Ia", "stored Is"
};
YQuantity YQuantityOf(const AppState& s, int index);
// First stage of a redraw: the axis controls' enabling and the unit labels.
void SelectYQuantities(AppState& s);
// Second stage of a redraw: the Track, Auto and Copy ranges, ending with
// UpdateGraphFields.
void ResolveScales(AppState& s);

}  // namespace kx
