// Koren's equations as the fit uses them, and the fit on families made from
// the equations themselves: exact recovery, points at zero current and at the
// compliance limit, and the families that cannot be fitted.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/MeasMatrix.h"
#include "model/Koren.h"
#include "model/ModelFit.h"
#include "tubelaw/Laws.h"

namespace kx {
namespace {

using model::Family;
using model::FamilyPoint;
using model::KorenParams;
using model::ModelKind;

const KorenParams k12AX7{100, 1.4, 1060, 0, 600, 300};
const KorenParams kEL34{11, 1.35, 650, 4200, 60, 24};

// Anode curves: Va from 0 to vaStop in 30 steps at each grid voltage.
Family MakeFamily(ModelKind kind, const KorenParams& p, const std::vector<double>& grids, double vaStop,
                  double vs) {
  Family f;
  int curve = 0;
  for (double vg : grids) {
    ++curve;
    for (int i = 0; i <= 30; ++i) {
      FamilyPoint pt{curve, vaStop * i / 30.0, vs, vg, 0, 0};
      if (kind == ModelKind::Triode) {
        pt.ia = model::TriodeAnodeCurrent(p, pt.va, vg);
      } else {
        const auto c = model::PentodeCurrent(p, pt.va, vs, vg);
        pt.ia = c.anode;
        pt.is = c.screen;
      }
      f.points.push_back(pt);
    }
  }
  return f;
}

double Off(double fitted, double truth) { return std::abs(fitted / truth - 1.0); }

// Every law's derivatives by its parameters (the fit's Jacobian and the
// standard errors rest on them), for all three currents, at negative and
// positive grids, near cut-off and at low anode voltage.
TEST(Laws, DerivativesMatchFiniteDifferences) {
  const tubelaw::DempwolfParams d = tubelaw::kDempwolf12AX7;
  const tubelaw::GridParams g = tubelaw::kDempwolf12AX7Grid;
  struct Case {
    tubelaw::Law law;
    std::vector<double> p;
  };
  const Case cases[] = {
      {tubelaw::Law::Triode, {100, 1.4, 1060, 600, 300}},
      {tubelaw::Law::Pentode, {11, 1.35, 650, 4200, 60, 24}},
      {tubelaw::Law::TriodeGrid, {100, 1.4, 1060, 600, 300, g.Gg, g.Cg, g.xi, g.Ig0}},
      {tubelaw::Law::Dempwolf, {d.G, d.C, d.mu, d.gamma, g.Gg, g.Cg, g.xi, g.Ig0}},
  };
  const tubelaw::Electrodes points[] = {
      {250, 250, -2}, {100, 200, -8}, {200, 150, 1.5}, {5, 250, -0.2}, {150, 0, 0.05}};
  for (const Case& c : cases) {
    for (const tubelaw::Electrodes& at : points) {
      SCOPED_TRACE(testing::Message()
                   << tubelaw::LawName(c.law) << " at " << at.va << " " << at.vs << " " << at.vg);
      tubelaw::Gradients grad;
      const tubelaw::Currents base = tubelaw::Evaluate(c.law, c.p, at, &grad);
      for (std::size_t j = 0; j < c.p.size(); ++j) {
        std::vector<double> up = c.p, down = c.p;
        const double h = 1e-6 * std::max(std::abs(c.p[j]), 1e-9);
        up[j] += h;
        down[j] -= h;
        const tubelaw::Currents u = tubelaw::Evaluate(c.law, up, at), w = tubelaw::Evaluate(c.law, down, at);
        const auto check = [&](double analytic, double hi, double lo, double value, const char* which) {
          const double numeric = (hi - lo) / (2 * h);
          const double rounding = 8 * 2.2e-16 * std::abs(value) / h;
          EXPECT_NEAR(analytic, numeric, 1e-6 * std::abs(numeric) + rounding + 1e-18) << which << " by " << j;
        };
        check(grad.anode[j], u.anode, w.anode, base.anode, "anode");
        check(grad.screen[j], u.screen, w.screen, base.screen, "screen");
        check(grad.grid[j], u.grid, w.grid, base.grid, "grid");
      }
    }
  }
}

TEST(KorenModel, DerivativesMatchFiniteDifferences) {
  struct At {
    double va, vs, vg;
  };
  // Well above cut-off, near it, below it (tiny current), and a positive grid.
  const At points[] = {{250, 250, -2}, {100, 200, -8}, {50, 250, -21}, {200, 150, 1.5}, {5, 250, -4}};
  const auto check = [](const std::vector<double>& analytic, auto current,
                        const std::vector<double>& params) {
    for (std::size_t j = 0; j < params.size(); ++j) {
      std::vector<double> up = params, down = params;
      const double h = 1e-6 * params[j];
      up[j] += h;
      down[j] -= h;
      const double numeric = (current(up) - current(down)) / (2 * h);
      // Truncation of the central difference, and its rounding where a
      // parameter barely moves the current.
      const double rounding = 8 * 2.2e-16 * std::abs(current(params)) / h;
      EXPECT_NEAR(analytic[j], numeric, 1e-6 * std::abs(numeric) + rounding + 1e-18) << "parameter " << j;
    }
  };
  for (const At& a : points) {
    SCOPED_TRACE(testing::Message() << a.va << " " << a.vs << " " << a.vg);
    std::array<double, 5> gt{};
    model::TriodeAnodeCurrent(k12AX7, a.va, a.vg, &gt);
    check(
        {gt.begin(), gt.end()},
        [&](const std::vector<double>& v) {
          return model::TriodeAnodeCurrent(model::ParamsFromVector(ModelKind::Triode, v), a.va, a.vg);
        },
        model::ParameterVector(ModelKind::Triode, k12AX7));
    std::array<double, 6> ga{}, gs{};
    model::PentodeCurrent(kEL34, a.va, a.vs, a.vg, &ga, &gs);
    const auto pv = model::ParameterVector(ModelKind::Pentode, kEL34);
    check(
        {ga.begin(), ga.end()},
        [&](const std::vector<double>& v) {
          return model::PentodeCurrent(model::ParamsFromVector(ModelKind::Pentode, v), a.va, a.vs, a.vg)
              .anode;
        },
        pv);
    check(
        {gs.begin(), gs.end()},
        [&](const std::vector<double>& v) {
          return model::PentodeCurrent(model::ParamsFromVector(ModelKind::Pentode, v), a.va, a.vs, a.vg)
              .screen;
        },
        pv);
  }
}

TEST(KorenModel, NoCurrentWithoutAPositiveAnodeOrScreen) {
  EXPECT_EQ(model::TriodeAnodeCurrent(k12AX7, 0, 0), 0.0);
  EXPECT_EQ(model::TriodeAnodeCurrent(k12AX7, -10, 0), 0.0);
  EXPECT_EQ(model::PentodeCurrent(kEL34, 250, 0, -5).anode, 0.0);
  EXPECT_EQ(model::PentodeCurrent(kEL34, 250, 0, -5).screen, 0.0);
  EXPECT_EQ(model::PentodeCurrent(kEL34, 0, 250, -5).anode, 0.0);
  EXPECT_GT(model::PentodeCurrent(kEL34, 0, 250, -5).screen, 0.0);
  // Far beyond cut-off the exponent underflows, never a NaN.
  EXPECT_EQ(model::TriodeAnodeCurrent(k12AX7, 10, -500), 0.0);
  // A strongly positive grid: the exponent is large, the current finite.
  EXPECT_TRUE(std::isfinite(model::TriodeAnodeCurrent(k12AX7, 1, 20)));
  // The 12AX7's data-sheet point as the model gives it (0.95 mA at 250 V, -2 V).
  EXPECT_NEAR(model::TriodeAnodeCurrent(k12AX7, 250, -2) * 1000, 0.95, 0.01);
}

TEST(ModelFit, RecoversTheParametersOfAnExactFamily) {
  struct Case {
    ModelKind kind;
    KorenParams truth;
    std::vector<double> grids;
    double vs;
  };
  const Case cases[] = {
      {ModelKind::Triode, k12AX7, {0, -0.5, -1, -1.5, -2, -2.5, -3}, 0},
      {ModelKind::Triode, {3.95, 1.4, 1550, 0, 65, 300}, {-40, -50, -60, -70, -80}, 0},
      {ModelKind::Pentode, kEL34, {-10, -14, -18, -22}, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(model::KindName(c.kind));
    const auto fit = model::FitModel(c.kind, MakeFamily(c.kind, c.truth, c.grids, 300, c.vs));
    ASSERT_TRUE(fit.fitted) << fit.why;
    const auto got = fit.values;
    const auto want = model::ParameterVector(c.kind, c.truth);
    for (std::size_t j = 0; j < got.size(); ++j)
      EXPECT_LE(Off(got[j], want[j]), 1e-3) << model::ParameterNames(c.kind)[j] << " " << got[j];
    EXPECT_LT(fit.rmsPercent, 0.01);
  }
}

TEST(ModelFit, ZeroCurrentAndCompliancePointsDoNotMisleadIt) {
  // Curves down to cut-off (zero current) and a compliance limit that cuts
  // the top of the two largest curves; the instrument reads the limit there.
  Family f = MakeFamily(ModelKind::Triode, k12AX7, {0, -1, -2, -3, -4, -5}, 300, 0);
  const double limit = 0.006;
  int cut = 0, zero = 0;
  for (FamilyPoint& p : f.points) {
    if (p.ia >= limit) {
      p.ia = limit;
      ++cut;
    }
    if (p.ia < 1e-9) ++zero;
  }
  ASSERT_GT(cut, 3);
  ASSERT_GT(zero, 10);
  f.complianceAmps = limit;
  const auto fit = model::FitModel(ModelKind::Triode, f);
  ASSERT_TRUE(fit.fitted) << fit.why;
  EXPECT_EQ(fit.leftOut, cut);
  EXPECT_EQ(fit.points, static_cast<int>(f.points.size()) - cut);
  EXPECT_LE(Off(fit.value("mu"), 100), 1e-3);
  EXPECT_LE(Off(fit.value("kg1"), 1060), 1e-3);
  // Without the limit the clipped points pull the fit away.
  f.complianceAmps = 0;
  const auto blind = model::FitModel(ModelKind::Triode, f);
  ASSERT_TRUE(blind.fitted);
  EXPECT_GT(blind.rmsPercent, 10 * fit.rmsPercent);
}

TEST(ModelFit, ErrorFiguresAreInPercentOfTheLargestCurrent) {
  Family f = MakeFamily(ModelKind::Triode, k12AX7, {0, -1, -2}, 300, 0);
  double largest = 0;
  for (const auto& p : f.points) largest = std::max(largest, p.ia);
  // One point of the second curve read 10 % of the largest current high:
  // the fit keeps to the other 92 points, so this point's error dominates.
  f.points[31 + 20].ia += 0.1 * largest;
  const auto fit = model::FitModel(ModelKind::Triode, f);
  ASSERT_TRUE(fit.fitted);
  ASSERT_EQ(fit.curves.size(), 3u);
  EXPECT_NEAR(fit.largestCurrent, largest, 1e-12);
  EXPECT_NEAR(fit.maxPercent, 10.0, 1.5);
  EXPECT_EQ(fit.curves[1].maxPercent, fit.maxPercent);
  EXPECT_LT(fit.curves[0].maxPercent, fit.maxPercent / 2);
  EXPECT_LT(fit.curves[2].maxPercent, fit.maxPercent / 2);
  // The RMS over all points is that of the curves together.
  double sum = 0;
  int n = 0;
  for (const auto& c : fit.curves) {
    sum += c.rmsPercent * c.rmsPercent * c.points;
    n += c.points;
    EXPECT_EQ(c.points, 31);
  }
  EXPECT_EQ(n, fit.points);
  EXPECT_NEAR(std::sqrt(sum / n), fit.rmsPercent, 1e-9);
}

TEST(ModelFit, FamiliesThatCannotBeFittedSayWhy) {
  struct Case {
    const char* what;
    ModelKind kind;
    Family family;
    const char* says;
  };
  Family few = MakeFamily(ModelKind::Triode, k12AX7, {-1}, 300, 0);
  few.points.resize(6);
  Family dark = MakeFamily(ModelKind::Triode, k12AX7, {-1, -2}, 300, 0);
  for (auto& p : dark.points) p.ia = 0;
  Family noScreen = MakeFamily(ModelKind::Pentode, kEL34, {-10, -14}, 300, 250);
  for (auto& p : noScreen.points) p.is = 0;
  Family falling = MakeFamily(ModelKind::Triode, k12AX7, {-1, -2}, 300, 0);
  for (auto& p : falling.points) p.ia = 0.01 * (1 - p.va / 600);  // falls with the anode voltage
  Family allCut = MakeFamily(ModelKind::Triode, k12AX7, {0, -1}, 300, 0);
  allCut.complianceAmps = 1e-6;
  const Case cases[] = {
      {"empty", ModelKind::Triode, Family{}, "no measured point"},
      {"too few points", ModelKind::Triode, few, "Too few points"},
      {"no current", ModelKind::Triode, dark, "No anode current"},
      {"no screen current", ModelKind::Pentode, noScreen, "No screen current"},
      {"not a tube's curves", ModelKind::Triode, falling, "do not grow"},
      {"everything at the compliance limit", ModelKind::Triode, allCut, "left out at the compliance limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fit = model::FitModel(c.kind, c.family);
    EXPECT_FALSE(fit.fitted);
    EXPECT_NE(fit.why.find(c.says), std::string::npos) << fit.why;
  }
}

TEST(ModelFit, TheGridIsTakenAtTheStepsTheInstrumentApplies) {
  struct Case {
    double set, cal, applied;
  };
  const double step = 50.0 / 1023.0;
  const Case cases[] = {
      {0, 1, 0},         {-0.5, 1, -10 * step},         {-2, 1, -40 * step},
      {-50, 1, -50},     {-1, 1.02, -20 / 1.02 * step},  // 20.87 steps floored to 20
      {1, 1, 21 * step},                                 // a positive set point: -20.46 steps floored to -21
  };
  for (const Case& c : cases)
    EXPECT_NEAR(model::AppliedGridVolts(c.set, c.cal), c.applied, 1e-12) << c.set << " at " << c.cal;
}

TEST(ModelFit, TheMeasurementBecomesAFamily) {
  AppState s;
  MeasMatrix& mx = s.dblMeasMX;
  mx(kMeasRegion, kColCurve) = kEndMarker;
  EXPECT_NE(model::FamilyFromMeasurement(s).error().find("no measured point"), std::string::npos);
  // Two curves of two points, a third curve not yet measured.
  const double rows[][7] = {{1, 2.5, 0.5, 6.3, -1, 250, 100},
                            {1, 3.5, 0.6, 6.3, -1, 250, 150},
                            {2, 1.5, 0.3, 6.3, -2, 250, 100},
                            {2, 2.0, 0.4, 6.3, -2, 250, 150},
                            {-3, 0, 0, 6.3, -3, 250, 100}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) mx(r, c) = rows[r][c];
  for (int k = 1; k <= 10; ++k) s.dblCalVar[static_cast<std::size_t>(k)] = 1;
  s.intMeasType = 2;
  s.cboCompliance = 6;  // 50 mA
  const auto f = model::FamilyFromMeasurement(s);
  ASSERT_TRUE(f) << f.error();
  ASSERT_EQ(f->points.size(), 4u);
  EXPECT_EQ(f->curveCount(), 2);
  EXPECT_EQ(f->points[3].curve, 2);
  EXPECT_DOUBLE_EQ(f->points[3].ia, 0.002);
  EXPECT_DOUBLE_EQ(f->points[3].is, 0.0004);
  EXPECT_DOUBLE_EQ(f->points[3].va, 150);
  EXPECT_DOUBLE_EQ(f->points[3].vs, 250);
  EXPECT_DOUBLE_EQ(f->points[3].vg, model::AppliedGridVolts(-2, 1));
  EXPECT_DOUBLE_EQ(f->complianceAmps, 0.05);
  s.cboCompliance = 8;  // "off !"
  EXPECT_EQ(model::FamilyFromMeasurement(s)->complianceAmps, 0);

  // The "+Vg mode": the screen column is the positive grid, added to the
  // applied grid voltage, and the screen current is the grid current.
  for (int measType : {6, 7}) {
    s.intMeasType = static_cast<int16>(measType);
    const auto g = model::FamilyFromMeasurement(s);
    ASSERT_TRUE(g) << g.error();
    EXPECT_TRUE(g->points[3].positiveGrid);
    EXPECT_DOUBLE_EQ(g->points[3].vg, 250 + model::AppliedGridVolts(-2, 1));
    EXPECT_DOUBLE_EQ(g->points[3].is, 0.0004);
    EXPECT_EQ(g->points[3].vs, 0);
  }
  s.intMeasType = 8;  // a heater sweep
  mx(1, kColVf) = 3.0;
  const auto sweep = model::FamilyFromMeasurement(s);
  EXPECT_FALSE(sweep);
  EXPECT_NE(sweep.error().find("heater"), std::string::npos);
}

}  // namespace
}  // namespace kx
