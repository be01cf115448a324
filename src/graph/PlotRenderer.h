#pragma once
// Drawing the graph on the canvas.

#include "app/App.h"

namespace kx {

void DrawPicture(App& app);
// Mouse-down on picScreen at logical coordinates (x, y).
void picScreen_MouseDown(App& app, double x, double y);
void picScreen_Click(App& app);
// Enter or leave of txtTitle.
void txtTitle_Confirm(App& app);

}  // namespace kx
