#pragma once
// Reading and checking the set-up and graph fields.

namespace kx {

struct App;

// Enter or leave of the set-up, scale, Rload, Pmax and degree fields.
void ProcessFields(App& app);
void CheckMeasFields(App& app);
// Enter or leave of txtVar2.
void ProcessVar2String(App& app);

}  // namespace kx
