#include "graph/GraphSettings.h"

#include <cmath>
#include <optional>
#include <string>

#include "app/App.h"
#include "app/NumberText.h"
#include "graph/Fitting.h"
#include "graph/PlotRenderer.h"

namespace kx {

namespace {

// Full scale and tick count of each current range; the last entry,
// "Automatic", keeps the axis maximum it finds.
struct TrackRange {
  double maximum;
  int16 ticks;
};
constexpr TrackRange kTrackTable[8] = {{200, 10}, {100, 10}, {40, 8}, {20, 8},
                                       {10, 10},  {5, 5},    {2, 8},  {1, 10}};
constexpr int kTrackAutomatic = 8;

void trackScale(int rangeIndex, double& minimum, double& maximum, int16& ticks) {
  minimum = 0;
  ticks = 10;
  if (rangeIndex >= 0 && rangeIndex < kTrackAutomatic) {
    maximum = kTrackTable[rangeIndex].maximum;
    ticks = kTrackTable[rangeIndex].ticks;
  }
}

enum YScaleMode { kAuto = 0, kManual = 1, kTrack = 2, kCopy = 3 };

// The degree typed in txtDegree as a whole number, when it is one that fits.
std::optional<int16> degreeOf(const std::string& text) {
  const auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  return ToInt16(*v);
}

}  // namespace

YQuantity YQuantityOf(const AppState& s, int index) {
  switch (index) {
    case 1:
      return {1, kMeasRegion, kColIa, "mA", "Ia (mA)", "Ia"};
    case 2:
      return {2, kMeasRegion, kColIs, "mA", "Is (ma)", "Is"};
    case 3:
      return {3, kFitRegion, kColIa, "mA", "Ia fit (mA)", "Ia fit"};
    case 4:
      return {4, kFitRegion, kColIs, "mA/V", "dIa/dV (mA/V)", "dIa/dV"};
    case 5:
      return {5, kFitRegion, FitDvDiaColumn(s), "kohm", "dV/dIa (kohm)", "dV/dIa"};
    case 6:
      return {6, kStoredRegion, kColIa, "mA", "store Ia (mA)", "stored Ia"};
    case 7:
      return {7, kStoredRegion, kColIs, "mA", "store Is (mA)", "stored Is"};
    default:
      // "  none": nothing is drawn, but Auto still scales to the curve numbers.
      return {0, kMeasRegion, kColCurve, "", "", ""};
  }
}

void SelectYQuantities(AppState& s) {
  const YQuantity y1 = YQuantityOf(s, s.cboY1Var);
  s.y1ControlsEnabled = y1.index != 0;
  s.lblY1Unit = y1.unit;
  const YQuantity y2 = YQuantityOf(s, s.cboY2Var);
  s.y2ControlsEnabled = y2.index != 0;
  s.lblY2Unit = y2.unit;
}

void ResolveScales(AppState& s) {
  if (s.cboXScale == 0) {  // Track: follow the sweep
    s.dblXaxisMin = s.dblVar1Start;
    // The types that sweep Va or Vs start their axis at 0 below 2.1 V.
    if (s.dblXaxisMin < 2.1 && s.intMeasType >= kSweepVaStepVg && s.intMeasType <= kSweepVaStepPlusVg)
      s.dblXaxisMin = 0;
    s.dblXaxisMax = s.dblVar1Stop;
    GetXmajor(s.dblXaxisMin, s.dblXaxisMax, s.intXaxisTicks);
    // A span that rounds to nothing still gets one interval, so the fields
    // never show a tick count the checks would refuse.
    if (s.intXaxisTicks < 1) s.intXaxisTicks = 1;
    UpdateGraphFields(s);
  }

  const YQuantity y1 = YQuantityOf(s, s.cboY1Var);
  switch (s.cboY1Scale) {
    case kAuto:
      AutoScale(s.dblMeasMX, y1.row, y1.column, s.dblY1axisMax, s.intY1axisTicks);
      s.dblY1axisMin = 0;
      break;
    case kTrack:
      trackScale(s.cboIaRange, s.dblY1axisMin, s.dblY1axisMax, s.intY1axisTicks);
      break;
    default:  // Manual
      break;
  }

  const YQuantity y2 = YQuantityOf(s, s.cboY2Var);
  switch (s.cboY2Scale) {
    case kAuto:
      AutoScale(s.dblMeasMX, y2.row, y2.column, s.dblY2axisMax, s.intY2axisTicks);
      s.dblY2axisMin = 0;
      break;
    case kTrack:
      trackScale(s.cboIsRange, s.dblY2axisMin, s.dblY2axisMax, s.intY2axisTicks);
      break;
    case kCopy:
      s.dblY2axisMin = s.dblY1axisMin;
      s.dblY2axisMax = s.dblY1axisMax;
      s.intY2axisTicks = s.intY1axisTicks;
      break;
    default:  // Manual
      break;
  }
  UpdateGraphFields(s);
}

void UpdateGraphFields(AppState& s) {
  s.txtXmax = ShortForm(s.dblXaxisMax);
  s.txtXmin = ShortForm(s.dblXaxisMin);
  s.txtXmajor = std::to_string(s.intXaxisTicks);
  s.txtY1max = ShortForm(s.dblY1axisMax);
  s.txtY1min = ShortForm(s.dblY1axisMin);
  s.txtY1major = std::to_string(s.intY1axisTicks);
  s.txtY2max = ShortForm(s.dblY2axisMax);
  s.txtY2min = ShortForm(s.dblY2axisMin);
  s.txtY2major = std::to_string(s.intY2axisTicks);
}

void UpdateGraphFields(App& app) { UpdateGraphFields(app.s); }

void CheckGraphFields(App& app) {
  AppState& s = app.s;
  auto fail = [&](const std::string& message, auto&& correct) {
    app.dlg.warning(message);
    correct();
    UpdateGraphFields(app);
  };

  if (s.dblXaxisMin >= s.dblXaxisMax)
    return fail("X-min has to less than X-max", [&] {
      s.dblXaxisMin = s.dblXaxisMinDefault;
      s.dblXaxisMax = s.dblXaxisMaxDefault;
    });
  if (s.dblXaxisMax > s.dblXaxisHighLimit)
    return fail("X-max has to be less than " + ShortForm(s.dblXaxisHighLimit),
                [&] { s.dblXaxisMax = s.dblXaxisMaxDefault; });
  if (s.dblXaxisMin < s.dblXaxisLowLimit)
    return fail("X-min has to be larger than " + ShortForm(s.dblXaxisLowLimit),
                [&] { s.dblXaxisMin = s.dblXaxisMinDefault; });

  if (s.dblY1axisMin >= s.dblY1axisMax)
    return fail("Y1-min has to less than Y1-max", [&] {
      s.dblY1axisMin = s.dblY1axisMinDefault;
      s.dblY1axisMax = s.dblY1axisMaxDefault;
    });
  if (s.dblY1axisMax > 1000)
    return fail("Y1-max has to be less than " + ShortForm(1000),
                [&] { s.dblY1axisMax = s.dblY1axisMaxDefault; });
  if (s.dblY1axisMin < s.dblY1axisMinDefault)
    return fail("Y1-min has to be larger than " + ShortForm(s.dblY1axisMinDefault),
                [&] { s.dblY1axisMin = s.dblY1axisMinDefault; });

  if (s.dblY2axisMin >= s.dblY2axisMax)
    return fail("Y2-min has to less than Y2-max", [&] {
      s.dblY2axisMin = s.dblY2axisMinDefault;
      s.dblY2axisMax = s.dblY2axisMaxDefault;
    });
  if (s.dblY2axisMax > 1000)
    return fail("Y2-max has to be less than " + ShortForm(1000),
                [&] { s.dblY2axisMax = s.dblY2axisMaxDefault; });
  if (s.dblY2axisMin < s.dblY2axisMinDefault)
    return fail("Y2-min has to be larger than " + ShortForm(s.dblY2axisMinDefault),
                [&] { s.dblY2axisMin = s.dblY2axisMinDefault; });

  if (s.intXaxisTicks < 1) return fail("Major ticks has to be >=1", [&] { s.intXaxisTicks = 1; });
  if (s.intXaxisTicks > 10) return fail("Minor ticks has to be =< 10", [&] { s.intXaxisTicks = 10; });
  if (s.intY1axisTicks < 1) return fail("Major ticks has to be >=1", [&] { s.intY1axisTicks = 1; });
  if (s.intY1axisTicks > 10) return fail("Minor ticks has to be =< 10", [&] { s.intY1axisTicks = 10; });
  if (s.intY2axisTicks < 1) return fail("Major ticks has to be >=1", [&] { s.intY2axisTicks = 1; });
  if (s.intY2axisTicks > 10) return fail("Minor ticks has to be =< 10", [&] { s.intY2axisTicks = 10; });

  // The degree: a number too large for a whole number counts as too large,
  // a negative one and text that is no number are refused too, so the fit
  // never sees a degree it cannot take.
  const auto number = ParseNumber(s.txtDegree);
  const auto degree = degreeOf(s.txtDegree);
  if ((degree && *degree > 25) || (number && !degree && *number > 0))
    return fail("Degree has to be =< 25", [&] { s.txtDegree = "10"; });
  if ((degree && *degree < 0) || (number && !degree && *number < 0))
    return fail("Degree has to be >= 0", [&] { s.txtDegree = "0"; });
  if (!number) return fail("Degree has to be a number", [&] { s.txtDegree = "3"; });
}

void GetXmajor(double dblXmin, double dblXmax, std::int16_t& intXmajor) {
  // The span in whole volts (each end rounded half to even), computed wide
  // enough that no pair of 16-bit ends can overflow it.
  const int span = static_cast<int>(ToInt16Clamped(dblXmax)) - static_cast<int>(ToInt16Clamped(dblXmin));
  for (const int d : {1, 5, 10, 20, 25, 50}) {
    if (static_cast<double>(span) / d <= 10 && span % d == 0) {
      intXmajor = static_cast<std::int16_t>(span / d);
      return;
    }
  }
  intXmajor = 10;
}

void AutoScale(const MeasMatrix& mx, int startRow, int column, double& maximum, std::int16_t& ticks) {
  double m = 0;
  for (const CurveSpan& c : WalkRegion(mx, startRow))
    for (int r = c.first; r <= c.last; ++r) {
      const double v = mx(r, column);
      if (v > m) m = v;  // negative and NaN values never raise it
    }
  if (m > 1000000) {
    m = 1000000;
  } else if (m < 0.1) {
    m = 0.1;
  }
  const double e = std::floor(std::log(m) / std::log(10.0));
  const double p = std::pow(10.0, e);
  const double d = m / p;

  struct Step {
    double bound, mantissa;
    int16 ticks;
  };
  // 1.001 rather than 1: a maximum a hair above a power of ten keeps the round axis.
  static constexpr Step kSteps[] = {{1.001, 1, 10}, {1.25, 1.25, 5}, {1.5, 1.5, 6}, {1.75, 1.75, 7},
                                    {2, 2, 4},      {2.5, 2.5, 5},   {3, 3, 6},     {4, 4, 8},
                                    {5, 5, 10},     {6, 6, 6},       {8, 8, 8}};
  for (const Step& st : kSteps) {
    if (d <= st.bound) {
      maximum = st.mantissa * p;
      ticks = st.ticks;
      return;
    }
  }
  maximum = 10 * p;
  ticks = 10;
}

std::int16_t intScale(double dblVal, double dblMin, double dblMax) {
  if (dblVal <= dblMin) return 0;
  if (dblVal >= dblMax) return 1000;
  // Inside the range the result lies in 0..1000; a NaN value lands on 0.
  return ToInt16Clamped((dblVal - dblMin) * 1000.0 / (dblMax - dblMin));
}

void GraphControl_Click(App& app) { DrawPicture(app); }

}  // namespace kx
