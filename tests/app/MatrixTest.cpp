/*
 * Fills a measurement matrix by hand and checks how WalkRegion cuts it into curves, then checks
 * the state around it at reset, start and shutdown. A region is named by its first row (0, 1000 or
 * 2000), and column 0 holds the curve number that the walk follows. Neighbouring rows with the
 * same rounded number form one curve, and a number that rounds to zero or below ends the walk. The
 * later tests use the same rule to show that a region is empty after Form1_Load.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/MeasMatrix.h"
#include "program/Startup.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// Rows run 0 to 3000 and columns 0 to 6, both ends included; a negative index throws as well. The
// last line also shows that access gives a reference that can be written.
TEST(Matrix, AccessOutsideIsRefused) {
  MeasMatrix m;
  EXPECT_THROW(m(3001, 0), std::out_of_range);
  EXPECT_THROW(m(-1, 0), std::out_of_range);
  EXPECT_THROW(m(0, 7), std::out_of_range);
  EXPECT_NO_THROW(m(3000, 6) = 1.0);
}

TEST(Matrix, WalkFindsCurvesAndStopsAtNonPositive) {
  MeasMatrix m;
  for (int r = 0; r < 5; ++r) m(r, 0) = 1;
  for (int r = 5; r < 8; ++r) m(r, 0) = 2;
  m(8, 0) = -3;  // not yet measured
  const auto curves = WalkRegion(m, 0);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].first, 0);
  EXPECT_EQ(curves[0].points(), 5);
  // The ordinal counts curves from 1, while the number is what column 0 holds.
  EXPECT_EQ(curves[1].ordinal, 2);
  EXPECT_EQ(curves[1].number, 2);
  EXPECT_EQ(curves[1].first, 5);
  EXPECT_EQ(curves[1].last, 7);
}

TEST(Matrix, FullRegionStopsAtItsLastRow) {
  MeasMatrix m;
  // Rows 909 to 999 get 1 + 9 = 10, the same number as the rows from 1000 on. Without a stop at
  // row 999 the last curve would run on into the next region.
  for (int r = 0; r < 1000; ++r) m(r, 0) = 1 + r / 101;
  for (int r = 1000; r < 2000; ++r) m(r, 0) = 10;  // the stored copy holds data too
  const auto curves = WalkRegion(m, 0);
  ASSERT_FALSE(curves.empty());
  EXPECT_EQ(curves.back().last, 999);
  const auto fits = WalkRegion(m, 2000);
  EXPECT_TRUE(fits.empty());
  // The last region is one row longer than the first: 2000 to 3000 is 1001 rows.
  for (int r = 2000; r <= 3000; ++r) m(r, 0) = 1;
  EXPECT_EQ(WalkRegion(m, 2000).back().last, 3000);
}

TEST(Matrix, CurveNumberRoundsHalfToEven) {
  MeasMatrix m;
  m(0, 0) = 0.5;  // rounds to 0: ends the walk
  EXPECT_TRUE(WalkRegion(m, 0).empty());
  m(0, 0) = 1.5;
  m(1, 0) = 2.4;  // both 2: one curve
  m(2, 0) = 0;
  ASSERT_EQ(WalkRegion(m, 0).size(), 1u);
  EXPECT_EQ(WalkRegion(m, 0)[0].points(), 2);
}

TEST(ResetMeasMX, EmptiesMeasurementAndFitsKeepsStored) {
  AppState s;
  s.dblMeasMX(0, 0) = 1;
  s.dblMeasMX(1000, 0) = 1;
  s.dblMeasMX(2000, 0) = 1;
  s.blnCursor = s.blnComplianceError = true;
  ResetMeasMX(s);
  // A first row of -1 is what makes a region empty for the walk; row 1000 belongs to the stored
  // copy and keeps its 1.
  EXPECT_EQ(s.dblMeasMX(0, 0), -1);
  EXPECT_EQ(s.dblMeasMX(1000, 0), 1);
  EXPECT_EQ(s.dblMeasMX(2000, 0), -1);
  EXPECT_FALSE(s.blnCursor);
  EXPECT_FALSE(s.blnComplianceError);
}

TEST(Startup, DefaultsAndEmptyRegions) {
  test::TestApp t;
  Form1_Load(t.app);
  const AppState& s = t.app.s;
  EXPECT_TRUE(WalkRegion(s.dblMeasMX, 0).empty());
  EXPECT_TRUE(WalkRegion(s.dblMeasMX, 1000).empty());
  EXPECT_TRUE(WalkRegion(s.dblMeasMX, 2000).empty());
  EXPECT_EQ(s.cboY1Var, 1);
  EXPECT_EQ(s.cboY2Var, 0);
  EXPECT_EQ(s.cboIaRange, 8);
  EXPECT_EQ(s.cboIsRange, 8);
  EXPECT_EQ(s.cboAverage, 6);
  EXPECT_EQ(s.cboCompliance, 0);
  EXPECT_EQ(s.cboMeasType, 0);
  EXPECT_EQ(s.intMeasType, 0);
  EXPECT_EQ(s.intQTtype, 1);
  EXPECT_EQ(s.dblQTTVg, -10);
  EXPECT_EQ(s.dblVsup, 19.0);
  EXPECT_TRUE(s.blnDrawEnabled);
  EXPECT_FALSE(s.blnPinsForm);
  EXPECT_EQ(s.strCalFile, "Kathrix_3d10.cal");
  EXPECT_TRUE(t.app.com.loaded);
  EXPECT_FALSE(t.app.com.visible);
  // The lists are pinned at the default indexes asserted above, so reordering a list means
  // changing the defaults too.
  EXPECT_EQ(std::string(kRangeList[8]), "Automatic");
  EXPECT_EQ(std::string(kYVarList[0]), "  none");
}

TEST(Shutdown, ClosesPortAndWindowsAndEndsARun) {
  test::TestApp t;
  Form1_Load(t.app);
  ASSERT_TRUE(t.port.open(1));
  t.app.s.intMeasStat = MeasStat::Measuring;
  // Set beforehand, so that the false flags below can only come from Form1_Unload.
  t.app.pin.loaded = t.app.s.blnPinsForm = true;
  t.app.qtt.loaded = t.app.qtt.visible = true;
  Form1_Unload(t.app);
  EXPECT_FALSE(t.port.isOpen());
  EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Idle);
  EXPECT_FALSE(t.app.com.loaded);
  EXPECT_FALSE(t.app.pin.loaded);
  EXPECT_FALSE(t.app.s.blnPinsForm);
  EXPECT_FALSE(t.app.qtt.loaded);
  EXPECT_TRUE(t.app.s.mainClosed);
}

}  // namespace
}  // namespace kx
