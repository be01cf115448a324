#pragma once

namespace kx {

struct App;

// The combo-box lists of the main window, index 0 first, texts exact.
extern const char* const kMeasTypeList[10];
extern const char* const kYVarList[8];
extern const char* const kLineList[5];
extern const char* const kXScaleList[2];
extern const char* const kY1ScaleList[3];
extern const char* const kY2ScaleList[4];
extern const char* const kRangeList[9];
extern const char* const kAverageList[7];
extern const char* const kComplianceList[9];
// The marker list holds single characters of a symbol font (codes 0, 153, 152,
// 163, 206); the window shows a drawing of each marker shape instead.
inline constexpr int kMarkerCount = 5;

// Load event of Form1: fills the record, reads the calibration, applies the
// first measurement type and draws the empty plot.
void Form1_Load(App& app);
// Unload event of Form1: closes the serial port and every other window.
void Form1_Unload(App& app);

}  // namespace kx
