// The set-point fields of the two quick-test windows: the steps recomputed
// from the set points, and every edited field kept inside the bias ranges.
#include "quicktest/QuickTestFields.h"

#include <cmath>

#include "app/App.h"
#include "app/NumberText.h"
#include "quicktest/QuickTest.h"

namespace kx {
namespace qt {
namespace {

constexpr double kPercentMax = 100;
constexpr double kNominalMin = 0.01, kNominalMax = 300;

// The bias range of a kind of row. The grid's center is negative, so its step
// and percent are magnitudes.
struct RowRange {
  double lo, hi;
  bool magnitude;
};
constexpr RowRange kAnodeRange{2, 300, false};
constexpr RowRange kGridRange{-50, 0, true};

bool Limit(double& v, double lo, double hi) {
  if (v < lo) {
    v = lo;
    return true;
  }
  if (v > hi) {
    v = hi;
    return true;
  }
  return false;
}

// The step in volts that a percent gives around a center.
double StepOf(const RowRange& g, double center, double percent) {
  const double step = center / 100 * percent;
  return g.magnitude ? std::fabs(step) : step;
}

// Percent of a step. No percent of a zero center gives a step: there the
// percent the row had is kept, so that a later non-zero center steps by it.
double PercentOf(const RowRange& g, double step, double center, double percent) {
  if (center == 0) return percent;
  const double p = step / center * 100;
  return g.magnitude ? std::fabs(p) : p;
}

// A step can only end below 0 for a center outside its range (which only a
// set-up file brings); it is a magnitude, so it ends at 0, and so does a step
// around a zero center.
bool SettleStep(SetPointRow r) {
  if (r.step < 0 || (r.center == 0 && r.step != 0)) {
    r.step = 0;
    if (r.center != 0) r.percent = 0;
    return true;
  }
  return false;
}

bool CheckRow(const RowRange& g, int column, std::optional<double> number, SetPointRow r) {
  bool adjusted = !number.has_value();
  switch (column) {
    case 1:
      if (number) r.center = *number;
      adjusted |= Limit(r.center, g.lo, g.hi);
      r.step = StepOf(g, r.center, r.percent);
      break;
    case 2:
      if (number) r.percent = *number;
      adjusted |= Limit(r.percent, 0, kPercentMax);
      r.step = StepOf(g, r.center, r.percent);
      break;
    case 3:
      if (number) {
        r.step = *number;
        if (r.step < 0) {
          r.step = 0;
          adjusted = true;
        }
        r.percent = PercentOf(g, r.step, r.center, r.percent);
      } else {
        r.step = StepOf(g, r.center, r.percent);  // the step shown before
      }
      break;
    default:
      return false;
  }
  if (r.center + r.step > g.hi) {
    r.step = g.hi - r.center;
    r.percent = PercentOf(g, r.step, r.center, r.percent);
    adjusted = true;
  }
  if (r.center - r.step < g.lo) {
    r.step = r.center - g.lo;
    r.percent = PercentOf(g, r.step, r.center, r.percent);
    adjusted = true;
  }
  adjusted |= SettleStep(r);
  return adjusted;
}

}  // namespace

bool CheckAnodeRow(int column, std::optional<double> number, SetPointRow r) {
  return CheckRow(kAnodeRange, column, number, r);
}

bool CheckGridRow(int column, std::optional<double> number, SetPointRow r) {
  return CheckRow(kGridRange, column, number, r);
}

bool CheckNominalCurrent(std::optional<double> number, double& current) {
  bool adjusted = !number.has_value();
  if (number) current = *number;
  adjusted |= Limit(current, kNominalMin, kNominalMax);
  return adjusted;
}

std::optional<double> FieldNumber(const std::string& text) { return ParseNumber(text, true); }

std::string FieldText(double v) { return ShortForm(Decimals(v, 2)); }

}  // namespace qt

using qt::FieldNumber;
using qt::FieldText;

// ---- triode window ------------------------------------------------------------

namespace {

using qt::kAnodeRange;
using qt::kGridRange;
using qt::RowRange;

// The texts of a row's three fields: center, percent, step.
struct RowTexts {
  std::string& center;
  std::string& percent;
  std::string& step;
};

// Recomputes the step of a row from the state and writes its three fields.
void ShowRow(const RowRange& g, double center, double percent, double& step, RowTexts t) {
  step = qt::StepOf(g, center, percent);
  t.center = FieldText(center);
  t.percent = FieldText(percent);
  t.step = FieldText(step);
}

// Checks the field of a row that `column` names (1 center, 2 percent, 3 step).
bool CheckRowField(const RowRange& g, int column, RowTexts t, qt::SetPointRow r) {
  const std::string& text = column == 1 ? t.center : column == 2 ? t.percent : t.step;
  return qt::CheckRow(g, column, FieldNumber(text), r);
}

void TriodeFieldsFromState(App& app) {
  const AppState& s = app.s;
  QTTriodePanel& w = app.qtt;
  ShowRow(kAnodeRange, s.dblQTTVa1, s.dblQTTVa1Proc, w.dblVa1Step, {w.txtVa1, w.txtVa1Proc, w.txtVa1Step});
  ShowRow(kAnodeRange, s.dblQTTVa2, s.dblQTTVa2Proc, w.dblVa2Step, {w.txtVa2, w.txtVa2Proc, w.txtVa2Step});
  ShowRow(kGridRange, s.dblQTTVg, s.dblQTTVgProc, w.dblVgStep, {w.txtVg, w.txtVgProc, w.txtVgStep});
  w.txtIa1Nom = FieldText(s.dblQTTIa1Nom);
  w.txtIa2Nom = FieldText(s.dblQTTIa2Nom);
}

void PentodeFieldsFromState(App& app) {
  const AppState& s = app.s;
  QTPentodePanel& w = app.qtp;
  ShowRow(kAnodeRange, s.dblQTPVa, s.dblQTPVaProc, w.dblVaStep, {w.txtVa, w.txtVaProc, w.txtVaStep});
  ShowRow(kAnodeRange, s.dblQTPVs, s.dblQTPVsProc, w.dblVsStep, {w.txtVs, w.txtVsProc, w.txtVsStep});
  ShowRow(kGridRange, s.dblQTPVg, s.dblQTPVgProc, w.dblVgStep, {w.txtVg, w.txtVgProc, w.txtVgStep});
  w.txtIaNom = FieldText(s.dblQTPIaNom);
}

}  // namespace

void frmQTtriode_Load(App& app) { TriodeFieldsFromState(app); }
void frmQTpentode_Load(App& app) { PentodeFieldsFromState(app); }

// Also called by the set-up loader on a window that may not exist yet: that
// use creates it, hidden.
void QTT_UpdateFields(App& app) {
  if (!app.qtt.loaded) {
    qt::EnsureTriodeLoaded(app);  // its load handler fills the fields
    return;
  }
  TriodeFieldsFromState(app);
}

void QTP_UpdateFields(App& app) {
  if (!app.qtp.loaded) {
    qt::EnsurePentodeLoaded(app);
    return;
  }
  PentodeFieldsFromState(app);
}

// A field code's tens digit names the row (2 first anode, 3 second anode or
// screen, 4 grid, 1 the nominal currents), its units digit the field.
void QTT_CheckFields(App& app, int code) {
  qt::EnsureTriodeLoaded(app);
  AppState& s = app.s;
  QTTriodePanel& w = app.qtt;
  const int column = code % 10;
  bool adjusted = false;
  switch (code) {
    case 21:
    case 22:
    case 23:
      adjusted = CheckRowField(kAnodeRange, column, {w.txtVa1, w.txtVa1Proc, w.txtVa1Step},
                               {s.dblQTTVa1, s.dblQTTVa1Proc, w.dblVa1Step});
      break;
    case 31:
    case 32:
    case 33:
      adjusted = CheckRowField(kAnodeRange, column, {w.txtVa2, w.txtVa2Proc, w.txtVa2Step},
                               {s.dblQTTVa2, s.dblQTTVa2Proc, w.dblVa2Step});
      break;
    case 41:
    case 42:
    case 43:
      adjusted = CheckRowField(kGridRange, column, {w.txtVg, w.txtVgProc, w.txtVgStep},
                               {s.dblQTTVg, s.dblQTTVgProc, w.dblVgStep});
      break;
    case 11:
      adjusted = qt::CheckNominalCurrent(FieldNumber(w.txtIa1Nom), s.dblQTTIa1Nom);
      break;
    case 12:
      adjusted = qt::CheckNominalCurrent(FieldNumber(w.txtIa2Nom), s.dblQTTIa2Nom);
      break;
    default:
      break;
  }
  QTT_UpdateFields(app);
  if (adjusted) app.dlg.warning(qt::kAdjustedMessage);
}

void QTP_CheckFields(App& app, int code) {
  qt::EnsurePentodeLoaded(app);
  AppState& s = app.s;
  QTPentodePanel& w = app.qtp;
  const int column = code % 10;
  bool adjusted = false;
  switch (code) {
    case 21:
    case 22:
    case 23:
      adjusted = CheckRowField(kAnodeRange, column, {w.txtVa, w.txtVaProc, w.txtVaStep},
                               {s.dblQTPVa, s.dblQTPVaProc, w.dblVaStep});
      break;
    case 31:
    case 32:
    case 33:
      adjusted = CheckRowField(kAnodeRange, column, {w.txtVs, w.txtVsProc, w.txtVsStep},
                               {s.dblQTPVs, s.dblQTPVsProc, w.dblVsStep});
      break;
    case 41:
    case 42:
    case 43:
      adjusted = CheckRowField(kGridRange, column, {w.txtVg, w.txtVgProc, w.txtVgStep},
                               {s.dblQTPVg, s.dblQTPVgProc, w.dblVgStep});
      break;
    case 11:
      adjusted = qt::CheckNominalCurrent(FieldNumber(w.txtIaNom), s.dblQTPIaNom);
      break;
    default:
      break;
  }
  QTP_UpdateFields(app);
  if (adjusted) app.dlg.warning(qt::kAdjustedMessage);
}

}  // namespace kx
