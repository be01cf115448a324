// The quick-test analyses on hand-made matrices. The values are chosen to be
// exact in binary where a result sits on a flooring edge, so that each case
// tests the rule and not the rounding of the test's own arithmetic.
#include <gtest/gtest.h>

#include "quicktest/QuickTest.h"
#include "support/Fakes.h"

namespace kx {
namespace {

struct Row {
  double va, vs, vg, ia, is;
};

void Put(App& app, int r, const Row& row) {
  MeasMatrix& m = app.s.dblMeasMX;
  m(r, kColCurve) = 1;
  m(r, kColVf) = 6.3;
  m(r, kColVa) = row.va;
  m(r, kColVs) = row.vs;
  m(r, kColVg) = row.vg;
  m(r, kColIa) = row.ia;
  m(r, kColIs) = row.is;
}

// Section 1: Ra 47.5 kohm, gm 2.349 mA/V. Section 2: Ra 999.9 ohm, gm 0.5 mA/V.
void HealthyTriode(App& app) {
  const double dIs = 47.5 / 999.9 * 1000;  // mA over the 47.5 V anode step
  Put(app, 0, {226.25, 226.25, -2, 0.5, 1.0});
  Put(app, 1, {250, 250, -2.5, 1.0, 1.0});
  Put(app, 2, {250, 250, -2, 2.0, 1.125});
  Put(app, 3, {250, 250, -1.5, 3.349, 1.5});
  Put(app, 4, {273.75, 273.75, -2, 1.5, 1.0 + dIs});
}

TEST(QuickTestAnalysis, TriodeResultsAndUnits) {
  test::TestApp t;
  HealthyTriode(t.app);
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  const auto& w = t.app.qtt;
  EXPECT_EQ(w.lblVa1Ia1, "47.5");
  EXPECT_EQ(w.lblVa1Ia1ohm, "kohm");
  EXPECT_EQ(w.lblIa1Vg, "2.34");  // floored, not rounded
  EXPECT_EQ(w.lblIa1VgmA, "mA/V");
  EXPECT_EQ(w.lblMu1, "111");  // 2.349 x 47.5 = 111.58
  EXPECT_EQ(w.lblVa2Ia2, "999");
  EXPECT_EQ(w.lblVa2Ia2ohm, "ohm");
  EXPECT_EQ(w.lblIa2Vg, "500");
  EXPECT_EQ(w.lblIa2VgmA, "uA/V");
  EXPECT_EQ(w.lblMu2, "0");
  EXPECT_EQ(w.lblIa1, "2");
  EXPECT_EQ(w.lblIa2, "1.12");
  EXPECT_EQ(w.lblVa1, "250");
  EXPECT_EQ(w.lblVa2, "250");
}

TEST(QuickTestAnalysis, OperatingPointVoltagesFlooredToOneDecimal) {
  test::TestApp t;
  HealthyTriode(t.app);
  t.app.s.dblMeasMX(2, kColVa) = 249.97;  // measured, corrected voltages
  t.app.s.dblMeasMX(2, kColVs) = -0.01;
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  EXPECT_EQ(t.app.qtt.lblVa1, "249.9");
  EXPECT_EQ(t.app.qtt.lblVa2, "-0.1");
}

TEST(QuickTestAnalysis, NoCurrentChangeKeepsTheEarlierUnit) {
  test::TestApp t;
  HealthyTriode(t.app);
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  ASSERT_EQ(t.app.qtt.lblVa1Ia1ohm, "kohm");
  t.app.s.dblMeasMX(4, kColIa) = t.app.s.dblMeasMX(0, kColIa);
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  EXPECT_EQ(t.app.qtt.lblVa1Ia1, "> 1M");
  EXPECT_EQ(t.app.qtt.lblVa1Ia1ohm, "kohm");
  EXPECT_EQ(t.app.qtt.lblMu1, "N.A.");
  EXPECT_EQ(t.app.qtt.lblIa1Vg, "2.34");  // the transconductance is still shown
  EXPECT_EQ(t.app.qtt.lblMu2, "0");       // section 2 on its own
}

TEST(QuickTestAnalysis, EmptySecondSection) {
  test::TestApp t;
  HealthyTriode(t.app);
  for (int r = 0; r < 5; ++r) t.app.s.dblMeasMX(r, kColIs) = 0;
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  const auto& w = t.app.qtt;
  EXPECT_EQ(w.lblVa2Ia2, "> 1M");
  EXPECT_EQ(w.lblVa2Ia2ohm, "ohm");
  EXPECT_EQ(w.lblIa2Vg, "0");
  EXPECT_EQ(w.lblIa2VgmA, "uA/V");
  EXPECT_EQ(w.lblMu2, "N.A.");
  EXPECT_EQ(w.lblIa2Proc, "0");
  EXPECT_EQ(w.ProgressBar2, 0.0f);
  EXPECT_EQ(w.lblMu1, "111");
}

TEST(QuickTestAnalysis, TransconductanceAbove200) {
  test::TestApp t;
  HealthyTriode(t.app);
  t.app.s.dblMeasMX(3, kColIa) = 1.0 + 201;  // 201 mA/V over 1 V
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  EXPECT_EQ(t.app.qtt.lblIa1Vg, "> 200");
  EXPECT_EQ(t.app.qtt.lblIa1VgmA, "mA/V");
  EXPECT_EQ(t.app.qtt.lblMu1, "N.A.");
  t.app.s.dblMeasMX(3, kColIa) = 1.0 + 200;  // exactly 200 is still shown
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  EXPECT_EQ(t.app.qtt.lblIa1Vg, "200");
}

TEST(QuickTestAnalysis, NegativeSlopesKeepTheirSign) {
  test::TestApp t;
  HealthyTriode(t.app);
  t.app.s.dblMeasMX(4, kColIa) = -0.5;  // current falls by 1 mA over +47.5 V
  t.app.s.dblMeasMX(3, kColIa) = 0.75;  // falls by 0.25 mA over +1 V
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  EXPECT_EQ(t.app.qtt.lblVa1Ia1, "-47.5");
  EXPECT_EQ(t.app.qtt.lblVa1Ia1ohm, "kohm");
  EXPECT_EQ(t.app.qtt.lblIa1Vg, "-250");
  EXPECT_EQ(t.app.qtt.lblIa1VgmA, "uA/V");
  EXPECT_EQ(t.app.qtt.lblMu1, "11");  // -0.25 x -47.5 = 11.875
}

// With a step of 0 % two rows of a pair have the same set voltages; equal
// currents then leave no quotient at all.
TEST(QuickTestAnalysis, ZeroOverZeroIsNotAvailable) {
  test::TestApp t;
  HealthyTriode(t.app);
  MeasMatrix& m = t.app.s.dblMeasMX;
  m(0, kColVa) = m(4, kColVa) = 250;
  m(0, kColIa) = m(4, kColIa) = 2.0;
  m(1, kColVg) = m(3, kColVg) = -2;
  m(1, kColIs) = m(3, kColIs) = 1.125;
  AnalyzeQTTMatrix(t.app.s, t.app.qtt);
  const auto& w = t.app.qtt;
  EXPECT_EQ(w.lblVa1Ia1, "N.A.");
  EXPECT_EQ(w.lblVa1Ia1ohm, "ohm");
  EXPECT_EQ(w.lblMu1, "N.A.");
  EXPECT_EQ(w.lblIa2Vg, "N.A.");
  EXPECT_EQ(w.lblIa2VgmA, "mA/V");
  EXPECT_EQ(w.lblMu2, "N.A.");
  // The grid pair of section 1 still differs in current: a change of current
  // at no change of voltage is above any limit.
  EXPECT_EQ(w.lblIa1Vg, "> 200");
}

struct EmissionCase {
  double current, nominal;
  const char* label;
  float bar;
};

const EmissionCase kEmission[] = {
    {1.6, 1, ">>>", static_cast<float>(150 * 0.66666)},
    {20.5, 25, "82", static_cast<float>(82.0 * 0.66666)},
    {8.2, 10, "81", static_cast<float>(8.2 / (10.0 / 100) * 0.66666)},  // just below 82
    {1.2, 1, "120", static_cast<float>(1.2 / (1.0 / 100) * 0.66666)},
    {1.5, 1, "150", static_cast<float>(150 * 0.66666)},
    {-0.3, 1, "0", 0.0f},
    {1.0, 0, "N.A.", 0.0f},  // a nominal current of 0 only comes from a set-up file
};

TEST(QuickTestAnalysis, EmissionOfBothSectionsAndThePentode) {
  for (const auto& c : kEmission) {
    test::TestApp t;
    HealthyTriode(t.app);
    t.app.s.dblMeasMX(2, kColIa) = c.current;
    t.app.s.dblMeasMX(2, kColIs) = c.current;
    t.app.s.dblQTTIa1Nom = c.nominal;
    t.app.s.dblQTTIa2Nom = c.nominal;
    AnalyzeQTTMatrix(t.app.s, t.app.qtt);
    EXPECT_EQ(t.app.qtt.lblIa1Proc, c.label) << c.current << " / " << c.nominal;
    EXPECT_EQ(t.app.qtt.ProgressBar1, c.bar) << c.current << " / " << c.nominal;
    EXPECT_EQ(t.app.qtt.lblIa2Proc, c.label) << c.current << " / " << c.nominal;
    EXPECT_EQ(t.app.qtt.ProgressBar2, c.bar) << c.current << " / " << c.nominal;

    test::TestApp p;
    p.app.s.dblMeasMX(1, kColIa) = c.current;
    p.app.s.dblQTPIaNom = c.nominal;
    AnalyzeQTPMatrix(p.app.s, p.app.qtp);
    EXPECT_EQ(p.app.qtp.lblIaProc, c.label) << "pentode " << c.current << " / " << c.nominal;
    EXPECT_EQ(p.app.qtp.ProgressBar1, c.bar) << "pentode " << c.current << " / " << c.nominal;
  }
  EXPECT_FLOAT_EQ(kEmission[0].bar, 99.999f);
}

// Ra 350 kohm, dIa/dVs 0.2 mA/V, gm 20 mA/V; dIs/dVa 1.43 uA/V, dVs/dIs
// 25 kohm, dIs/dVg 2 mA/V.
void HealthyPentode(App& app) {
  Put(app, 0, {250, 250, -12.5, 100, 10});
  Put(app, 1, {250, 250, -12, 110, 11});
  Put(app, 2, {250, 250, -11.5, 120, 12});
  Put(app, 3, {228.125, 250, -12, 110, 11});
  Put(app, 4, {271.875, 250, -12, 110.125, 11.0625});
  Put(app, 5, {250, 225, -12, 105, 10});
  Put(app, 6, {250, 275, -12, 115, 12});
}

TEST(QuickTestAnalysis, PentodeResultsAndUnits) {
  test::TestApp t;
  HealthyPentode(t.app);
  t.app.s.dblQTPIaNom = 100;
  AnalyzeQTPMatrix(t.app.s, t.app.qtp);
  const auto& w = t.app.qtp;
  EXPECT_EQ(w.lblVaIa, "350");
  EXPECT_EQ(w.lblVaIaohm, "kohm");
  EXPECT_EQ(w.lblIaVs, "200");
  EXPECT_EQ(w.lblIaVsmA, "uA/V");
  EXPECT_EQ(w.lblIaVg, "20");
  EXPECT_EQ(w.lblIaVgmA, "mA/V");
  EXPECT_EQ(w.lblIsVa, "1");
  EXPECT_EQ(w.lblIsVamA, "uA/V");
  EXPECT_EQ(w.lblVsIs, "25");
  EXPECT_EQ(w.lblVsIsohm, "kohm");
  EXPECT_EQ(w.lblIsVg, "2");
  EXPECT_EQ(w.lblIsVgmA, "mA/V");
  EXPECT_EQ(w.lblMu, "7000");
  EXPECT_EQ(w.lblIa, "110");
  EXPECT_EQ(w.lblIs, "11");
  EXPECT_EQ(w.lblVa, "250");
  EXPECT_EQ(w.lblVs, "250");
  EXPECT_EQ(w.lblIaProc, "110");
}

TEST(QuickTestAnalysis, PentodeOutOfRangeQuotients) {
  {
    test::TestApp t;  // the screen current does not change with Vs
    HealthyPentode(t.app);
    t.app.s.dblMeasMX(6, kColIs) = 10;
    AnalyzeQTPMatrix(t.app.s, t.app.qtp);
    EXPECT_EQ(t.app.qtp.lblVsIs, "> 1M");
    EXPECT_EQ(t.app.qtp.lblVsIsohm, "ohm");
    EXPECT_EQ(t.app.qtp.lblMu, "7000");
  }
  {
    test::TestApp t;  // dIa/dVs above 200 mA/V leaves mu alone
    HealthyPentode(t.app);
    t.app.s.dblMeasMX(6, kColIa) = 105 + 10050;
    AnalyzeQTPMatrix(t.app.s, t.app.qtp);
    EXPECT_EQ(t.app.qtp.lblIaVs, "> 200");
    EXPECT_EQ(t.app.qtp.lblIaVsmA, "mA/V");
    EXPECT_EQ(t.app.qtp.lblMu, "7000");
  }
  {
    test::TestApp t;  // gm above 200 mA/V: no mu
    HealthyPentode(t.app);
    t.app.s.dblMeasMX(2, kColIa) = 100 + 201;
    AnalyzeQTPMatrix(t.app.s, t.app.qtp);
    EXPECT_EQ(t.app.qtp.lblIaVg, "> 200");
    EXPECT_EQ(t.app.qtp.lblMu, "N.A.");
    EXPECT_EQ(t.app.qtp.lblVaIa, "350");
  }
  {
    test::TestApp t;  // Ra above 1 Mohm: no mu
    HealthyPentode(t.app);
    t.app.s.dblMeasMX(4, kColIa) = 110.03125;
    AnalyzeQTPMatrix(t.app.s, t.app.qtp);
    EXPECT_EQ(t.app.qtp.lblVaIa, "> 1M");
    EXPECT_EQ(t.app.qtp.lblMu, "N.A.");
    EXPECT_EQ(t.app.qtp.lblIaVg, "20");
  }
  {
    test::TestApp t;  // a step of 0 % on the screen with equal currents
    HealthyPentode(t.app);
    MeasMatrix& m = t.app.s.dblMeasMX;
    m(5, kColVs) = m(6, kColVs) = 250;
    m(5, kColIa) = m(6, kColIa) = 110;
    m(5, kColIs) = m(6, kColIs) = 11;
    AnalyzeQTPMatrix(t.app.s, t.app.qtp);
    EXPECT_EQ(t.app.qtp.lblIaVs, "N.A.");
    EXPECT_EQ(t.app.qtp.lblIaVsmA, "mA/V");
    EXPECT_EQ(t.app.qtp.lblVsIs, "N.A.");
    EXPECT_EQ(t.app.qtp.lblVsIsohm, "ohm");
    EXPECT_EQ(t.app.qtp.lblMu, "7000");
  }
}

TEST(QuickTestAnalysis, ResultsLandInAWindowClosedDuringTheRun) {
  test::TestApp t;
  HealthyTriode(t.app);
  ASSERT_FALSE(t.app.qtt.loaded);
  ShowQTTResults(t.app);
  EXPECT_TRUE(t.app.qtt.loaded);
  EXPECT_FALSE(t.app.qtt.visible);
  EXPECT_EQ(t.app.qtt.lblVa1Ia1, "47.5");
  EXPECT_EQ(t.app.qtt.txtVa1, "250");  // created with its fields
  t.app.s.intQTtype = 1;
  cmdQT_Click(t.app);  // shown with the results kept
  EXPECT_TRUE(t.app.qtt.visible);
  EXPECT_EQ(t.app.qtt.lblVa1Ia1, "47.5");
}

}  // namespace
}  // namespace kx
