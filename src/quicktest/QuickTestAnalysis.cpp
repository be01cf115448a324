// Small-signal parameters from the quick-test points: each derivative is the
// quotient of the differences between a pair of rows that vary one voltage.
#include <cmath>
#include <optional>

#include "app/NumberText.h"
#include "quicktest/QuickTest.h"
#include "quicktest/QuickTestFields.h"

namespace kx {
namespace {

const char* const kNotAvailable = "N.A.";

std::string Num(double v, int decimals) { return ShortForm(Decimals(v, decimals)); }

// Resistance dV / dI in ohms, dI given in mA. Beyond 1 Mohm the label shows
// "> 1M"; with neither voltage nor current changing there is no quotient.
// The unit label is rewritten only when a value is shown.
std::optional<double> ShowResistance(double dV, double dImA, std::string& value, std::string& unit) {
  const double dI = dImA / 1000;
  if (std::fabs(dI) * 1000000 < std::fabs(dV)) {
    value = "> 1M";
    return std::nullopt;
  }
  if (dI == 0) {  // and so dV == 0
    value = kNotAvailable;
    return std::nullopt;
  }
  const double r = dV / dI;
  if (std::fabs(r) >= 1000) {
    value = Num(r / 1000, 2);
    unit = "kohm";
  } else {
    value = Num(r, 0);
    unit = "ohm";
  }
  return r;
}

// Transconductance dI / dV in mA/V. Beyond 200 mA/V the label shows "> 200".
std::optional<double> ShowTransconductance(double dImA, double dV, std::string& value, std::string& unit) {
  if (std::fabs(dV) * 200 < std::fabs(dImA)) {
    value = "> 200";
    return std::nullopt;
  }
  if (dV == 0) {  // and so dI == 0
    value = kNotAvailable;
    return std::nullopt;
  }
  const double g = dImA / dV;
  if (std::fabs(g) >= 1) {
    value = Num(g, 2);
    unit = "mA/V";
  } else {
    value = Num(g * 1000, 0);
    unit = "uA/V";
  }
  return g;
}

// mu = gm (mA/V) x Ra (kohm).
std::string MuText(const std::optional<double>& ohms, const std::optional<double>& mAperV) {
  if (!ohms || !mAperV) return kNotAvailable;
  return Num(*mAperV * (*ohms / 1000), 0);
}

// The operating-point current as a percentage of the nominal one; the bar
// spans 0..150 % over its range of 100.
void ShowEmission(double currentMa, double nominalMa, std::string& label, float& bar) {
  if (nominalMa == 0) {  // only a set-up file brings a nominal current of 0
    label = kNotAvailable;
    bar = 0;
    return;
  }
  double e = currentMa / (nominalMa / 100);
  if (e < 0) e = 0;
  if (e > 150) {
    e = 150;
    label = ">>>";
  } else {
    label = Num(e, 0);
  }
  bar = static_cast<float>(e * 0.66666);
}

}  // namespace

void AnalyzeQTTMatrix(const AppState& s, QTTriodePanel& w) {
  const MeasMatrix& m = s.dblMeasMX;

  w.lblIa1 = Num(m(2, kColIa), 2);
  w.lblIa2 = Num(m(2, kColIs), 2);
  w.lblVa1 = Num(m(2, kColVa), 1);
  w.lblVa2 = Num(m(2, kColVs), 1);

  ShowEmission(m(2, kColIa), s.dblQTTIa1Nom, w.lblIa1Proc, w.ProgressBar1);
  ShowEmission(m(2, kColIs), s.dblQTTIa2Nom, w.lblIa2Proc, w.ProgressBar2);

  // Section 1 on the anode output, section 2 on the screen output.
  const auto ra1 =
      ShowResistance(m(4, kColVa) - m(0, kColVa), m(4, kColIa) - m(0, kColIa), w.lblVa1Ia1, w.lblVa1Ia1ohm);
  const auto gm1 = ShowTransconductance(m(3, kColIa) - m(1, kColIa), m(3, kColVg) - m(1, kColVg), w.lblIa1Vg,
                                        w.lblIa1VgmA);
  w.lblMu1 = MuText(ra1, gm1);

  const auto ra2 =
      ShowResistance(m(4, kColVs) - m(0, kColVs), m(4, kColIs) - m(0, kColIs), w.lblVa2Ia2, w.lblVa2Ia2ohm);
  const auto gm2 = ShowTransconductance(m(3, kColIs) - m(1, kColIs), m(3, kColVg) - m(1, kColVg), w.lblIa2Vg,
                                        w.lblIa2VgmA);
  w.lblMu2 = MuText(ra2, gm2);
}

void AnalyzeQTPMatrix(const AppState& s, QTPentodePanel& w) {
  const MeasMatrix& m = s.dblMeasMX;

  w.lblIa = Num(m(1, kColIa), 2);
  w.lblIs = Num(m(1, kColIs), 2);
  w.lblVa = Num(m(1, kColVa), 1);
  w.lblVs = Num(m(1, kColVs), 1);

  ShowEmission(m(1, kColIa), s.dblQTPIaNom, w.lblIaProc, w.ProgressBar1);

  // Rows 0/2 vary the grid, 3/4 the anode, 5/6 the screen.
  const auto ra =
      ShowResistance(m(4, kColVa) - m(3, kColVa), m(4, kColIa) - m(3, kColIa), w.lblVaIa, w.lblVaIaohm);
  ShowTransconductance(m(6, kColIa) - m(5, kColIa), m(6, kColVs) - m(5, kColVs), w.lblIaVs, w.lblIaVsmA);
  const auto gm =
      ShowTransconductance(m(2, kColIa) - m(0, kColIa), m(2, kColVg) - m(0, kColVg), w.lblIaVg, w.lblIaVgmA);
  ShowTransconductance(m(4, kColIs) - m(3, kColIs), m(4, kColVa) - m(3, kColVa), w.lblIsVa, w.lblIsVamA);
  ShowResistance(m(6, kColVs) - m(5, kColVs), m(6, kColIs) - m(5, kColIs), w.lblVsIs, w.lblVsIsohm);
  ShowTransconductance(m(2, kColIs) - m(0, kColIs), m(2, kColVg) - m(0, kColVg), w.lblIsVg, w.lblIsVgmA);
  w.lblMu = MuText(ra, gm);
}

}  // namespace kx
