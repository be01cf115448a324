#pragma once
// Drawing the graph on the canvas.

#include <cstdint>
#include <optional>
#include <string>

#include "app/Interfaces.h"

namespace kx {

struct App;
struct AppState;

void DrawPicture(App& app);
// The degree a redraw fits the measured curves with: the text of txtDegree as
// a whole number 0..25; empty otherwise (then no fit is made).
std::optional<std::int16_t> FitDegree(const std::string& txtDegree);
// Whether the Y quantity index (cboY1Var, cboY2Var) is one of the fitted
// quantities: Ia fit, dIa/dV, dV/dIa.
bool IsFittedQuantity(int index);
// Enter or leave of txtTitle.
void txtTitle_Confirm(App& app);

// The graph's colours.
inline constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kCyan{0, 255, 255}, kMagenta{255, 0, 255};
// The tube model over the curves: a colour no measured curve has.
inline constexpr Rgb kModelColor{230, 120, 0};
// Colour of the k-th curve of a region (k from 1); past the 20th the table
// starts again.
Rgb CurveColor(int k);
// One marker (0 none, 1 open circle, 2 filled circle, 3 open rectangle,
// 4 diagonal cross) and one segment (line style 0 none, 1 solid, 2 dotted,
// 3 dashed, 4 dash-dot) at plot coordinates; `color` becomes black when
// colour is off.
void MyMarker(const AppState& s, Canvas& cv, std::int16_t intX, std::int16_t intY, int intMarker,
              Rgb& lngColor);
void MyLine(const AppState& s, Canvas& cv, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
            int style, Rgb& color);

}  // namespace kx
