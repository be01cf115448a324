// The set-point fields of the two quick-test windows: the steps recomputed
// from the set points, and every edited field kept inside the bias ranges.
#include "quicktest/QuickTestFields.h"

#include <cmath>

#include "app/NumberText.h"
#include "quicktest/QuickTest.h"

namespace kx {
namespace qt {
namespace {

constexpr double kAnodeMin = 2, kAnodeMax = 300;
constexpr double kGridMin = -50, kGridMax = 0;
constexpr double kPercentMax = 100;
constexpr double kNominalMin = 0.01, kNominalMax = 300;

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

// Percent of a step: a zero center has no percent of its own and keeps 0.
double AnodePercent(double step, double center) { return center == 0 ? 0.0 : step / center * 100; }
double GridPercent(double step, double center) { return center == 0 ? 0.0 : std::fabs(step / center * 100); }

// A step can only end below 0 for a center outside its range (which only a
// set-up file brings); it is a magnitude, so it ends at 0, and so does a step
// around a zero center, which no percent describes.
bool SettleStep(SetPointRow r) {
  if (r.step < 0 || r.center == 0) {
    const bool changed = r.step != 0 || r.percent != 0;
    r.step = 0;
    r.percent = 0;
    return changed;
  }
  return false;
}

}  // namespace

bool CheckAnodeRow(int column, std::optional<double> number, SetPointRow r) {
  bool adjusted = !number.has_value();
  switch (column) {
    case 1:
      if (number) r.center = *number;
      adjusted |= Limit(r.center, kAnodeMin, kAnodeMax);
      r.step = r.center / 100 * r.percent;
      break;
    case 2:
      if (number) r.percent = *number;
      adjusted |= Limit(r.percent, 0, kPercentMax);
      r.step = r.center / 100 * r.percent;
      break;
    case 3:
      if (number) {
        r.step = *number;
        if (r.step < 0) {
          r.step = 0;
          adjusted = true;
        }
        r.percent = AnodePercent(r.step, r.center);
      } else {
        r.step = r.center / 100 * r.percent;  // the step shown before
      }
      break;
    default:
      return false;
  }
  if (r.center + r.step > kAnodeMax) {
    r.step = kAnodeMax - r.center;
    r.percent = AnodePercent(r.step, r.center);
    adjusted = true;
  }
  if (r.center - r.step < kAnodeMin) {
    r.step = r.center - kAnodeMin;
    r.percent = AnodePercent(r.step, r.center);
    adjusted = true;
  }
  adjusted |= SettleStep(r);
  return adjusted;
}

bool CheckGridRow(int column, std::optional<double> number, SetPointRow r) {
  bool adjusted = !number.has_value();
  switch (column) {
    case 1:
      if (number) r.center = *number;
      adjusted |= Limit(r.center, kGridMin, kGridMax);
      r.step = std::fabs(r.center / 100 * r.percent);
      break;
    case 2:
      if (number) r.percent = *number;
      adjusted |= Limit(r.percent, 0, kPercentMax);
      r.step = std::fabs(r.center / 100 * r.percent);
      break;
    case 3:
      if (number) {
        r.step = *number;
        if (r.step < 0) {
          r.step = 0;
          adjusted = true;
        }
        r.percent = GridPercent(r.step, r.center);
      } else {
        r.step = std::fabs(r.center / 100 * r.percent);
      }
      break;
    default:
      return false;
  }
  if (r.center + r.step > kGridMax) {
    r.step = -r.center;
    r.percent = GridPercent(r.step, r.center);
    adjusted = true;
  }
  if (r.center - r.step < kGridMin) {
    r.step = r.center - kGridMin;
    r.percent = GridPercent(r.step, r.center);
    adjusted = true;
  }
  adjusted |= SettleStep(r);
  return adjusted;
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

void TriodeFieldsFromState(App& app) {
  const AppState& s = app.s;
  QTTriodePanel& w = app.qtt;
  w.dblVa1Step = s.dblQTTVa1 / 100 * s.dblQTTVa1Proc;
  w.dblVa2Step = s.dblQTTVa2 / 100 * s.dblQTTVa2Proc;
  w.dblVgStep = std::fabs(s.dblQTTVg / 100 * s.dblQTTVgProc);
  w.txtVa1 = FieldText(s.dblQTTVa1);
  w.txtVa1Proc = FieldText(s.dblQTTVa1Proc);
  w.txtVa1Step = FieldText(w.dblVa1Step);
  w.txtVa2 = FieldText(s.dblQTTVa2);
  w.txtVa2Proc = FieldText(s.dblQTTVa2Proc);
  w.txtVa2Step = FieldText(w.dblVa2Step);
  w.txtVg = FieldText(s.dblQTTVg);
  w.txtVgProc = FieldText(s.dblQTTVgProc);
  w.txtVgStep = FieldText(w.dblVgStep);
  w.txtIa1Nom = FieldText(s.dblQTTIa1Nom);
  w.txtIa2Nom = FieldText(s.dblQTTIa2Nom);
}

void PentodeFieldsFromState(App& app) {
  const AppState& s = app.s;
  QTPentodePanel& w = app.qtp;
  w.dblVaStep = s.dblQTPVa / 100 * s.dblQTPVaProc;
  w.dblVsStep = s.dblQTPVs / 100 * s.dblQTPVsProc;
  w.dblVgStep = std::fabs(s.dblQTPVg / 100 * s.dblQTPVgProc);
  w.txtVa = FieldText(s.dblQTPVa);
  w.txtVaProc = FieldText(s.dblQTPVaProc);
  w.txtVaStep = FieldText(w.dblVaStep);
  w.txtVs = FieldText(s.dblQTPVs);
  w.txtVsProc = FieldText(s.dblQTPVsProc);
  w.txtVsStep = FieldText(w.dblVsStep);
  w.txtVg = FieldText(s.dblQTPVg);
  w.txtVgProc = FieldText(s.dblQTPVgProc);
  w.txtVgStep = FieldText(w.dblVgStep);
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

void QTT_CheckFields(App& app, int code) {
  qt::EnsureTriodeLoaded(app);
  AppState& s = app.s;
  QTTriodePanel& w = app.qtt;
  bool adjusted = false;
  switch (code) {
    case 21:
    case 22:
    case 23: {
      const std::string& t = code == 21 ? w.txtVa1 : code == 22 ? w.txtVa1Proc : w.txtVa1Step;
      adjusted = qt::CheckAnodeRow(code % 10, FieldNumber(t), {s.dblQTTVa1, s.dblQTTVa1Proc, w.dblVa1Step});
      break;
    }
    case 31:
    case 32:
    case 33: {
      const std::string& t = code == 31 ? w.txtVa2 : code == 32 ? w.txtVa2Proc : w.txtVa2Step;
      adjusted = qt::CheckAnodeRow(code % 10, FieldNumber(t), {s.dblQTTVa2, s.dblQTTVa2Proc, w.dblVa2Step});
      break;
    }
    case 41:
    case 42:
    case 43: {
      const std::string& t = code == 41 ? w.txtVg : code == 42 ? w.txtVgProc : w.txtVgStep;
      adjusted = qt::CheckGridRow(code % 10, FieldNumber(t), {s.dblQTTVg, s.dblQTTVgProc, w.dblVgStep});
      break;
    }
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
  bool adjusted = false;
  switch (code) {
    case 21:
    case 22:
    case 23: {
      const std::string& t = code == 21 ? w.txtVa : code == 22 ? w.txtVaProc : w.txtVaStep;
      adjusted = qt::CheckAnodeRow(code % 10, FieldNumber(t), {s.dblQTPVa, s.dblQTPVaProc, w.dblVaStep});
      break;
    }
    case 31:
    case 32:
    case 33: {
      const std::string& t = code == 31 ? w.txtVs : code == 32 ? w.txtVsProc : w.txtVsStep;
      adjusted = qt::CheckAnodeRow(code % 10, FieldNumber(t), {s.dblQTPVs, s.dblQTPVsProc, w.dblVsStep});
      break;
    }
    case 41:
    case 42:
    case 43: {
      const std::string& t = code == 41 ? w.txtVg : code == 42 ? w.txtVgProc : w.txtVgStep;
      adjusted = qt::CheckGridRow(code % 10, FieldNumber(t), {s.dblQTPVg, s.dblQTPVgProc, w.dblVgStep});
      break;
    }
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
