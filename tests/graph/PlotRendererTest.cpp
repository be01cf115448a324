/*
 * Sets up graph settings and a measurement matrix by hand, redraws through DrawPicture or an event
 * handler, and checks the operations a recording canvas noted. Positions are in plot units, where
 * the plot box runs from 0 to 1000 both ways and captions, labels and legend lie outside it. The
 * Graph fixture holds the axes, the curve builder and the search helpers; ReadOut and Overlay
 * build on it with other ranges or without the grid. Settings must be complete before draw(),
 * which empties the record first so that a test sees one picture at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "graph/Fitting.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "support/Fakes.h"

namespace kx {
namespace {

using Op = test::RecordingCanvas::Op;

// A graph of anode characteristics on manual axes 0..300 V by 0..40 mA.
struct Graph : ::testing::Test {
  test::TestApp t;
  AppState& s = t.app.s;
  // Next free matrix row for addCurve. SetUp does not reset it, so a test that starts a second
  // measurement sets it to 0 itself.
  int nextRow = 0;

  // Table tests call this again for each case to get the settings back to a known state. The end
  // markers empty the measured rows from 0, the block at 1000 and the fit rows from 2000, so a
  // test starts without curves.
  void SetUp() override {
    s.blnDrawEnabled = true;
    s.intMeasType = 2;
    s.intXaxisCol = kColVa;
    s.strXaxisName = "Anode Voltage (V)";
    s.cboXScale = 1;
    s.dblXaxisMin = 0;
    s.dblXaxisMax = 300;
    s.intXaxisTicks = 6;
    s.cboY1Var = 1;
    s.cboY1Scale = 1;
    s.dblY1axisMin = 0;
    s.dblY1axisMax = 40;
    s.intY1axisTicks = 8;
    s.cboY2Var = 0;
    s.cboY2Scale = 1;
    s.dblVar1Start = 0;
    s.dblVar1Stop = 300;
    s.lblNameVar2 = "Vg";
    s.lblNameConst2Visible = false;
    s.dblMeasMX(0, 0) = kEndMarker;
    s.dblMeasMX(1000, 0) = kEndMarker;
    s.dblMeasMX(2000, 0) = kEndMarker;
    UpdateGraphFields(t.app);
  }

  // Appends a measured curve of (Va, Ia) points with curve number k.
  void addCurve(int k, const std::vector<std::pair<double, double>>& points) {
    for (const auto& [va, ia] : points) {
      s.dblMeasMX(nextRow, 0) = k;
      s.dblMeasMX(nextRow, kColVa) = va;
      s.dblMeasMX(nextRow, kColIa) = ia;
      ++nextRow;
    }
    // Closes the data without advancing nextRow, so a following curve overwrites the 0. With two
    // points per curve, curve 1 fills rows 0 and 1 and curve 2 starts on row 2, where the 0 stood.
    s.dblMeasMX(nextRow, 0) = 0;
  }

  void draw() {
    t.canvas.ops.clear();
    DrawPicture(t.app);
  }

  // Picks a column of text by its exact x: -100 for the Y1 labels, 1020 for the right axis, 1175
  // for the legend. The compliance warning also sits at -100, so tests that count Y1 labels leave
  // it off.
  std::vector<Op> textsAt(double x) const {
    std::vector<Op> r;
    for (const auto& o : t.canvas.texts())
      if (o.x1 == x) r.push_back(o);
    return r;
  }
  // The pointer refers into the canvas record and is valid only until the next draw() or clearing
  // of ops. Null means the text was not drawn.
  const Op* findText(const std::string& text) const {
    for (const auto& o : t.canvas.ops)
      if (o.kind == Op::Text && o.text == text) return &o;
    return nullptr;
  }
  std::vector<Op> linesIn(Rgb color) const {
    std::vector<Op> r;
    for (const auto& o : t.canvas.ops)
      if (o.kind == Op::Line && o.color == color) r.push_back(o);
    return r;
  }
  std::vector<Op> circles() const {
    std::vector<Op> r;
    for (const auto& o : t.canvas.ops)
      if (o.kind == Op::Circle) r.push_back(o);
    return r;
  }
};

TEST_F(Graph, NothingIsDrawnBeforeStartUpHasFinished) {
  // SetUp switches drawing on, so the state before start-up has to be restored here.
  s.blnDrawEnabled = false;
  draw();
  EXPECT_TRUE(t.canvas.ops.empty());
  EXPECT_FALSE(s.mainVisible);
}

TEST_F(Graph, PictureStartsWithAWhiteClearAndTheFixedTexts) {
  draw();
  ASSERT_FALSE(t.canvas.ops.empty());
  EXPECT_EQ(t.canvas.ops[0].kind, Op::Clear);
  EXPECT_EQ(t.canvas.ops[0].color, kWhite);
  EXPECT_TRUE(s.mainVisible);
  const Op* logo = findText("Kathrix V3.10");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->x1, 640);
  EXPECT_EQ(logo->y1, 1130);
  EXPECT_EQ(logo->font, (Font{"Comic Sans Ms", 12, false}));
  EXPECT_EQ(logo->color, kBlue);
  EXPECT_EQ(findText("Compliance Error"), nullptr);
  const Op* xcap = findText("Anode Voltage (V)");
  ASSERT_NE(xcap, nullptr);
  EXPECT_EQ(xcap->x1, 400);
  EXPECT_EQ(xcap->y1, -100);
  const Op* ycap = findText("Ia (mA)");
  ASSERT_NE(ycap, nullptr);
  EXPECT_EQ(ycap->x1, -110);
  EXPECT_EQ(ycap->y1, 1110);
  // Every other text in the surface's own font, except the logo.
  for (const auto& o : t.canvas.texts())
    if (o.text != "Kathrix V3.10") {
      EXPECT_EQ(o.font, Font{}) << o.text;
    }
}

TEST_F(Graph, KeepPlotDrawsOverThePreviousPicture) {
  s.chkKeepPlot = true;
  draw();
  for (const auto& o : t.canvas.ops) EXPECT_NE(o.kind, Op::Clear);
  EXPECT_NE(findText("Kathrix V3.10"), nullptr);
}

TEST_F(Graph, PlotBoxAxesAndLabels) {
  draw();
  const auto black = linesIn(kBlack);
  auto has = [&](double x1, double y1, double x2, double y2) {
    return std::any_of(black.begin(), black.end(),
                       [&](const Op& o) { return o.x1 == x1 && o.y1 == y1 && o.x2 == x2 && o.y2 == y2; });
  };
  EXPECT_TRUE(has(0, 0, 1000, 0));
  EXPECT_TRUE(has(0, 0, 0, 1000));
  EXPECT_TRUE(has(1000, 0, 1000, 1000));
  EXPECT_TRUE(has(0, 1000, 1000, 1000));
  // Six intervals need seven marks, both ends included, each reaching 5 units outward from the
  // box.
  for (int i = 0; i <= 6; ++i) EXPECT_TRUE(has(1000.0 / 6 * i, -5, 1000.0 / 6 * i, 0)) << i;
  for (int i = 0; i <= 8; ++i) EXPECT_TRUE(has(-5, 125.0 * i, 0, 125.0 * i)) << i;

  // The X labels share the height -20, which tells them from the captions and the legend.
  const auto xLabels = [&] {
    std::vector<Op> r;
    for (const auto& o : t.canvas.texts())
      if (o.y1 == -20) r.push_back(o);
    return r;
  }();
  ASSERT_EQ(xLabels.size(), 7u);
  EXPECT_EQ(xLabels[0].text, " 0 ");
  EXPECT_EQ(xLabels[0].x1, -15);
  EXPECT_EQ(xLabels[3].text, " 150 ");
  EXPECT_EQ(xLabels[6].text, " 300 ");

  const auto yLabels = textsAt(-100);
  ASSERT_EQ(yLabels.size(), 9u);
  EXPECT_EQ(yLabels[0].text, " 0 ");
  // The lowest label is raised 30 units above its tick, while the top one at 1000 is raised only
  // 10.
  EXPECT_EQ(yLabels[0].y1, 30);
  EXPECT_EQ(yLabels[8].text, " 40 ");
  EXPECT_EQ(yLabels[8].y1, 1010);
}

TEST_F(Graph, LabelsBelowOneHaveNoLeadingZero) {
  s.dblY1axisMax = 1;
  s.intY1axisTicks = 4;
  draw();
  const auto yLabels = textsAt(-100);
  ASSERT_EQ(yLabels.size(), 5u);
  EXPECT_EQ(yLabels[1].text, " .25 ");
  EXPECT_EQ(yLabels[2].text, " .5 ");
}

TEST_F(Graph, GridFollowsXAndY1TicksInGreen) {
  // The Y2 tick count differs from the others on purpose: it must not change the number of grid
  // lines.
  s.intY2axisTicks = 3;
  draw();
  const auto green = linesIn(kGreen);
  // Only inner lines count, since the box covers the ends: 6 X intervals give 5 vertical lines and
  // 8 Y1 intervals give 7 horizontal ones. The vertical lines come first, so index 5 is the lowest
  // horizontal line, at 1000 / 8 = 125.
  ASSERT_EQ(green.size(), 5u + 7u);
  EXPECT_DOUBLE_EQ(green[0].x1, 1000.0 / 6);
  EXPECT_EQ(green[0].y1, 0);
  EXPECT_EQ(green[0].y2, 1000);
  EXPECT_EQ(green[5].y1, 125);
  s.chkGrid = false;
  draw();
  EXPECT_TRUE(linesIn(kGreen).empty());
}

// A count of 0 would otherwise divide the axis by zero, hence the check that the coordinates stay
// finite.
TEST_F(Graph, TickCountZeroIsDrawnAsOneTick) {
  s.intXaxisTicks = 0;
  s.intY1axisTicks = 0;
  draw();
  const auto yLabels = textsAt(-100);
  ASSERT_EQ(yLabels.size(), 2u);
  EXPECT_EQ(yLabels[1].text, " 40 ");
  EXPECT_EQ(yLabels[1].y1, 1010);
  EXPECT_TRUE(linesIn(kGreen).empty());  // one interval: no inner grid line
  for (const auto& o : t.canvas.ops) {
    EXPECT_TRUE(std::isfinite(o.x1) && std::isfinite(o.y1) && std::isfinite(o.x2) && std::isfinite(o.y2));
  }
}

TEST_F(Graph, TitlePlaces) {
  s.txtTitle = "ECC83";
  draw();
  EXPECT_EQ(findText("ECC83"), nullptr);  // "off"
  // The title places are separate flags, so the test clears the old one whenever it sets the next.
  s.optTitleOff = false;
  s.optTitleTop = true;
  draw();
  const Op* top = findText("ECC83");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->x1, 50);
  EXPECT_EQ(top->y1, 1110);
  EXPECT_EQ(top->font, (Font{"MS Sans Serif", 11, true}));
  s.optTitleTop = false;
  s.optTitleGraph = true;
  draw();
  const Op* inGraph = findText("ECC83");
  ASSERT_NE(inGraph, nullptr);
  EXPECT_EQ(inGraph->x1, 45);
  EXPECT_EQ(inGraph->y1, 960);
}

TEST_F(Graph, ComplianceWarning) {
  s.blnComplianceError = true;
  draw();
  const Op* w = findText("Compliance Error");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x1, -100);
  EXPECT_EQ(w->y1, -100);
  EXPECT_EQ(w->color, kRed);
  EXPECT_EQ(w->font.size, 12);
}

TEST_F(Graph, CurvesOfTheSimulatorSaySoOnThePicture) {
  draw();
  EXPECT_EQ(findText("simulated 12AX7"), nullptr) << "a real instrument's curves carry no mark";
  t.app.simulated = "simulated 12AX7";
  draw();
  const Op* mark = findText("simulated 12AX7");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->x1, 1000);
  EXPECT_EQ(mark->y1, 1130);
  EXPECT_EQ(mark->color, kRed) << "whatever the colour switch says";
}

TEST_F(Graph, LegendOfThreeCurves) {
  s.dblVar2[0] = -2;
  s.dblVar2[1] = -1.5;
  s.dblVar2[2] = -1.25;
  s.intVar2Count = 3;
  addCurve(1, {{100, 1}, {200, 2}});
  addCurve(2, {{100, 2}, {200, 3}});
  addCurve(3, {{100, 3}, {200, 4}});
  draw();
  const auto legend = textsAt(1175);
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0].text, "Vg");
  EXPECT_EQ(legend[0].y1, 830);
  // Flooring goes toward minus infinity: -1.25 times 10 is -12.5, floored to -13, which gives -1.3
  // rather than -1.2.
  const char* texts[] = {"-2 ", "-1.5 ", "-1.3 "};  // print form, floored to one decimal
  const double ys[] = {760, 700, 640};
  const Rgb colors[] = {kBlack, kRed, kGreen};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(legend[i + 1].text, texts[i]);
    EXPECT_EQ(legend[i + 1].y1, ys[i]);
    EXPECT_EQ(legend[i + 1].color, colors[i]);
  }
}

// With a stored quantity on either axis the legend goes on below the measured
// curves with a "stored" heading and the steps the stored family was measured
// with, in the stored curves' own colours.
TEST_F(Graph, LegendOfStoredCurvesUnderTheirOwnHeading) {
  // Quantity indexes 6 and 7 are the stored Ia and Is; choosing one of them on either axis brings
  // up the stored part of the legend.
  struct Case {
    const char* name;
    int y1, y2;              // quantity indexes
    int measuredCurves;      // measured after Store
    const char* storedName;  // stepping variable when Store was pressed
    bool storedShown;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"stored Ia on Y2", 1, 6, 2, "Vg", true, {"Vg", "-1 ", "-2 ", "stored", "-3 ", "-4.5 "}},
      {"stored Is on Y1, nothing measured since", 7, 0, 0, "Vg", true, {"Vg", "stored", "-3 ", "-4.5 "}},
      {"another stepping variable", 6, 1, 1, "Vs", true, {"Vg", "-1 ", "stored", "Vs", "-3 ", "-4.5 "}},
      {"no stored quantity shown", 1, 2, 2, "Vg", false, {"Vg", "-1 ", "-2 "}},
  };
  for (const Case& c : cases) {
    SetUp();
    nextRow = 0;
    // The name and steps must be in place before cmdStore_Click, which keeps them along with the
    // curves. The values set afterwards belong to the new measurement and must not leak into the
    // stored labels.
    s.lblNameVar2 = c.storedName;
    s.dblVar2[0] = -3;
    s.dblVar2[1] = -4.5;
    addCurve(1, {{100, 1}, {200, 2}});
    addCurve(2, {{100, 2}, {200, 3}});
    cmdStore_Click(t.app);
    // The next measurement: other steps, perhaps another stepping variable.
    s.lblNameVar2 = "Vg";
    s.dblVar2[0] = -1;
    s.dblVar2[1] = -2;
    nextRow = 0;
    // Empties the measured rows, so the case with no later measurement really has none.
    s.dblMeasMX(0, 0) = kEndMarker;
    for (int k = 1; k <= c.measuredCurves; ++k) addCurve(k, {{100, 5}, {200, 6}});
    s.cboY1Var = c.y1;
    s.cboY2Var = c.y2;
    draw();
    const auto legend = textsAt(1175);
    ASSERT_EQ(legend.size(), c.texts.size()) << c.name;
    for (std::size_t i = 0; i < legend.size(); ++i) {
      EXPECT_EQ(legend[i].text, c.texts[i]) << c.name << " line " << i;
      EXPECT_EQ(legend[i].y1, i == 0 ? 830 : 760 - 60.0 * static_cast<double>(i - 1))
          << c.name << " line " << i;
    }
    if (c.storedShown) {
      // The two stored labels in the colours of the first two curves.
      EXPECT_EQ(legend[legend.size() - 2].color, kBlack) << c.name;
      EXPECT_EQ(legend.back().color, kRed) << c.name;
    }
  }
}

// With two constants the first one takes two extra lines above the stepping variable's name. Its
// value is cut to one decimal, not rounded: 149.99 shows as 149.9.
TEST_F(Graph, LegendShowsTheFirstConstantWhenThereAreTwo) {
  s.lblNameConst2Visible = true;
  s.lblNameConst1 = "Vs";
  s.dblConst1 = 149.99;
  draw();
  const auto legend = textsAt(1175);
  ASSERT_GE(legend.size(), 3u);
  EXPECT_EQ(legend[0].text, "Vs =");
  EXPECT_EQ(legend[0].y1, 1000);
  EXPECT_EQ(legend[1].text, " 149.9 ");
  EXPECT_EQ(legend[1].y1, 930);
}

// A line needs two points, so a curve of one point has only its marker and also gets no legend
// label. The point is mid-range on both axes: 150 of 300 V and 20 of 40 mA map to (500, 500).
TEST_F(Graph, SinglePointCurveGetsAMarkerOnly) {
  s.dblVar2[0] = -1;
  addCurve(1, {{150, 20}});
  draw();
  const auto c = circles();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].x1, 500);
  EXPECT_EQ(c[0].y1, 500);
  // For a circle x2 holds the radius. Curve markers have 7 and the read-out's dot has 8, which
  // other tests use to tell them apart.
  EXPECT_EQ(c[0].x2, 7);
  EXPECT_EQ(c[0].fill, kWhite);
  EXPECT_EQ(textsAt(1175).size(), 1u);  // only the stepping variable's name
  const auto black = linesIn(kBlack);
  EXPECT_TRUE(
      std::none_of(black.begin(), black.end(), [](const Op& o) { return o.x1 == 500 && o.y1 == 500; }));
}

TEST_F(Graph, CurvesWithMarkersLinesAndColours) {
  s.cboY1Marker = 3;  // open rectangle
  s.cboY1Line = 3;    // dashed
  addCurve(1, {{0, 0}, {150, 20}});
  addCurve(2, {{0, 0}, {300, 40}});
  draw();
  std::vector<Op> dashed;
  // Filtering by dash style isolates the curves, as axes and marker outlines are solid.
  for (const auto& o : t.canvas.ops)
    if (o.kind == Op::Line && o.style == LineStyle::Dash) dashed.push_back(o);
  ASSERT_EQ(dashed.size(), 2u);
  EXPECT_EQ(dashed[0].color, kBlack);
  EXPECT_EQ(dashed[0].x2, 500);
  EXPECT_EQ(dashed[0].y2, 500);
  EXPECT_EQ(dashed[1].color, kRed);
  EXPECT_EQ(dashed[1].x2, 1000);
  EXPECT_EQ(dashed[1].y2, 1000);
  // The rectangle around (500, 500): 14 wide, 20 high.
  const auto black = linesIn(kBlack);
  // An open rectangle is built from single lines, and these must stay solid although the curve
  // itself is dashed.
  EXPECT_TRUE(std::any_of(black.begin(), black.end(), [](const Op& o) {
    return o.x1 == 493 && o.y1 == 510 && o.x2 == 507 && o.y2 == 510 && o.style == LineStyle::Solid;
  }));
}

TEST_F(Graph, MarkerShapes) {
  // Each of these three styles yields one operation, so the index in ops follows the order of the
  // calls. The rectangle reaches 7 units sideways and 10 up and down: 93 to 107 and 210 to 190
  // around (100, 200).
  Rgb c = kBlue;
  MyMarker(t.app.s, t.app.canvas, 100, 200, 2, c);
  MyMarker(t.app.s, t.app.canvas, 100, 200, 4, c);
  MyMarker(t.app.s, t.app.canvas, 100, 200, 9, c);
  ASSERT_EQ(t.canvas.ops.size(), 3u);
  EXPECT_EQ(t.canvas.ops[0].kind, Op::Circle);
  EXPECT_EQ(t.canvas.ops[0].color, kBlue);
  EXPECT_EQ(t.canvas.ops[0].fill, kBlack);
  EXPECT_EQ(t.canvas.ops[1].x1, 93);
  EXPECT_EQ(t.canvas.ops[1].y1, 210);
  EXPECT_EQ(t.canvas.ops[1].x2, 107);
  EXPECT_EQ(t.canvas.ops[1].y2, 190);
  EXPECT_EQ(t.canvas.ops[2].x1, 93);
  EXPECT_EQ(t.canvas.ops[2].y1, 190);
}

TEST_F(Graph, LineStyles) {
  const LineStyle expected[] = {LineStyle::Solid, LineStyle::Dot, LineStyle::Dash, LineStyle::DashDot};
  for (int style = 0; style <= 4; ++style) {
    t.canvas.ops.clear();
    // MyLine takes the colour by reference and may change it, as the black and white case below
    // shows, so each pass starts with a fresh variable.
    Rgb c = kCyan;
    MyLine(t.app.s, t.app.canvas, 0, 0, 10, 10, style, c);
    if (style == 0) {
      EXPECT_TRUE(t.canvas.ops.empty());
    } else {
      ASSERT_EQ(t.canvas.ops.size(), 1u);
      EXPECT_EQ(t.canvas.ops[0].style, expected[style - 1]);
      EXPECT_EQ(t.canvas.ops[0].color, kCyan);
    }
  }
  s.chkColor = false;
  Rgb c = kCyan;
  MyLine(t.app.s, t.app.canvas, 0, 0, 10, 10, 1, c);
  EXPECT_EQ(c, kBlack);
}

// The sequence repeats after ten curves, not after the six distinct colours: curve 7 is red again,
// and black returns only at curves 11, 21 and so on.
TEST(CurveColor, TableAndItsRepetition) {
  const Rgb first[] = {kBlack, kRed, kGreen, kBlue, kCyan, kMagenta, kRed, kGreen, kBlue, kCyan,
                       kBlack, kRed, kGreen, kBlue, kCyan, kMagenta, kRed, kGreen, kBlue, kCyan};
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(CurveColor(k), first[k - 1]) << k;
    EXPECT_EQ(CurveColor(k + 20), first[k - 1]) << k + 20;
  }
}

TEST_F(Graph, TwentyOneCurvesAllDrawnLegendStopsAtTheBottomEdge) {
  for (int k = 1; k <= 21; ++k) {
    s.dblVar2[static_cast<std::size_t>(k - 1)] = -k;
    // Flat curves at k mA lie at 25 * k units on the 0 to 40 mA axis, so each has a height of its
    // own.
    addCurve(k, {{0, k}, {300, k}});
  }
  // Grid lines lie at multiples of 125 and could pass the test for multiples of 25 below, so the
  // grid is switched off.
  s.cboY1Marker = 0;
  s.chkGrid = false;
  draw();
  // Every curve has its line, the 21st in the first colour again.
  std::vector<Op> curveLines;
  for (const auto& o : t.canvas.ops)
    if (o.kind == Op::Line && o.x1 == 0 && o.x2 == 1000 && o.y1 == o.y2 && o.y1 > 0 && o.y1 < 1000 &&
        static_cast<int>(o.y1) % 25 == 0)
      curveLines.push_back(o);
  ASSERT_EQ(curveLines.size(), 21u);
  EXPECT_EQ(curveLines[20].color, kBlack);
  EXPECT_EQ(curveLines[20].y1, 525);
  // Labels down to the last one that fits above the picture's bottom edge.
  const auto legend = textsAt(1175);
  // The heading and 16 labels. Label n is at 820 - 60 * n, so the 16th is at -140 and reaches down
  // to -190, still above the edge at -200. A 17th at -200 would end at -250.
  ASSERT_EQ(legend.size(), 1u + 16u);
  EXPECT_EQ(legend.back().y1, 820 - 60 * 16);
  for (const auto& o : legend) EXPECT_GE(o.y1 - 50, -200);
}

TEST_F(Graph, SecondAxisNoneDrawsNoRightAxisAndNoCurves) {
  addCurve(1, {{0, 0}, {300, 40}});
  s.cboY2Var = 0;
  // Filled markers are chosen so that a wrongly drawn second-axis curve would show up as a
  // black-filled circle.
  s.cboY2Marker = 2;
  draw();
  EXPECT_TRUE(textsAt(1020).empty());
  for (const auto& o : t.canvas.ops)
    EXPECT_FALSE(o.kind == Op::Line && o.x1 == 1000 && o.x2 == 1010) << "right-axis tick";
  for (const auto& c : circles()) EXPECT_NE(c.fill, kBlack);  // no filled Y2 markers
  EXPECT_EQ(s.lblY2Unit, "");
  EXPECT_FALSE(s.y2ControlsEnabled);
  EXPECT_TRUE(s.y1ControlsEnabled);
}

TEST_F(Graph, SecondAxisOnTheRightWithItsOwnCurves) {
  s.cboY2Var = 2;  // Is
  s.cboY2Scale = 1;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 10;
  s.intY2axisTicks = 5;
  s.cboY2Marker = 2;
  addCurve(1, {{0, 0}, {300, 40}});
  // Row 1 is the curve's second point, at 300 V, so its Is marker belongs at x 1000 and, with 5 of
  // 10 mA, at y 500.
  s.dblMeasMX(1, kColIs) = 5;
  draw();
  const auto right = textsAt(1020);
  // The caption plus six labels for five intervals.
  ASSERT_EQ(right.size(), 1u + 6u);
  EXPECT_EQ(right[0].text, "Is (ma)");
  EXPECT_EQ(right[6].text, " 10 ");
  const auto c = circles();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[3].fill, kBlack);  // filled circle of Y2, drawn after Y1
  EXPECT_EQ(c[3].x1, 1000);
  EXPECT_EQ(c[3].y1, 500);
}

// Without a first quantity its labels and markers vanish, but the load line is still drawn over
// the manual axis range.
TEST_F(Graph, FirstAxisNoneStillGetsTheOverlays) {
  s.cboY1Var = 0;
  s.txtRload = "10";
  addCurve(1, {{0, 0}, {300, 40}});
  draw();
  EXPECT_TRUE(textsAt(-100).empty());
  EXPECT_TRUE(circles().empty());
  EXPECT_NE(findText("Rload (k):"), nullptr);
}

TEST_F(Graph, ColourOffDrawsEverythingBlackButTheComplianceWarning) {
  s.chkColor = false;
  s.blnComplianceError = true;
  s.txtRload = "10";
  s.txtPmax = "2";
  s.cboY1Marker = 2;
  s.dblVar2[1] = -1;
  addCurve(1, {{0, 0}, {300, 40}});
  addCurve(2, {{0, 10}, {300, 30}});
  // The read-out is switched on too, because its dot and dotted line have colours of their own
  // that must turn black.
  s.blnCursor = true;
  s.intCursorX = 500;
  s.intCursorY = 500;
  draw();
  int drawn = 0;
  for (const auto& o : t.canvas.ops) {
    if (o.kind == Op::Clear) continue;
    ++drawn;
    if (o.kind == Op::Text && o.text == "Compliance Error") {
      EXPECT_EQ(o.color, kRed);
      continue;
    }
    EXPECT_EQ(o.color, kBlack) << o.kind << " " << o.text << " at " << o.x1 << "," << o.y1;
    if (o.kind == Op::Circle) {
      EXPECT_TRUE(o.fill == kBlack || o.fill == kWhite);
    }
  }
  // Guards against the loop passing on a nearly empty picture; a 10 kohm load line alone adds 100
  // segments.
  EXPECT_GT(drawn, 100);
  EXPECT_NE(findText("Pmax (W):"), nullptr);
  ASSERT_FALSE(circles().empty());
  EXPECT_EQ(circles().back().fill, kBlack);  // the read-out's dot
}

// ---- the read-out ------------------------------------------------------------

struct ReadOut : Graph {
  // The base settings come first and are then narrowed to 200 V and 10 mA, giving 5 units per volt
  // and 100 per mA. The curve follows Ia = Va / 50 and exists only from 100 V on. nextRow ends at
  // 2, so a test can append curve 2 directly.
  void SetUp() override {
    Graph::SetUp();
    s.dblXaxisMax = 200;
    s.intXaxisTicks = 10;
    s.dblY1axisMax = 10;
    s.intY1axisTicks = 10;
    addCurve(1, {{100, 2}, {200, 4}});
    UpdateGraphFields(t.app);
  }
};

TEST_F(ReadOut, ExampleClick) {
  s.blnCursor = true;
  s.intCursorX = 500;
  // The click's height only selects the curve. The dot goes onto the curve itself: x 500 is 100 V,
  // where the curve has 2 mA, hence y 200 and not 300.
  s.intCursorY = 300;
  draw();
  const auto c = circles();
  ASSERT_FALSE(c.empty());
  const Op& dot = c.back();
  EXPECT_EQ(dot.x1, 500);
  EXPECT_EQ(dot.y1, 200);
  EXPECT_EQ(dot.x2, 8);
  EXPECT_EQ(dot.color, kBlack);
  EXPECT_EQ(dot.fill, kRed);
  const auto dotted = [&] {
    std::vector<Op> r;
    for (const auto& o : t.canvas.ops)
      if (o.kind == Op::Line && o.style == LineStyle::Dot) r.push_back(o);
    return r;
  }();
  ASSERT_EQ(dotted.size(), 1u);
  EXPECT_EQ(dotted[0].x1, 500);
  EXPECT_EQ(dotted[0].y1, 0);
  EXPECT_EQ(dotted[0].y2, 1000);
  EXPECT_EQ(dotted[0].color, kGreen);
  const Op* text = findText("X=  100   Y1= 2 ");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->x1, 950);
  EXPECT_EQ(text->y1, -125);
  // The read-out is the last thing drawn.
  EXPECT_EQ(&t.canvas.ops.back(), text);
}

TEST_F(ReadOut, NothingUnderTheClickDrawsNothing) {
  s.blnCursor = true;
  s.intCursorX = 200;  // 40 V: left of the curve
  s.intCursorY = 300;
  draw();
  for (const auto& c : circles()) EXPECT_EQ(c.x2, 7);  // the markers only
  for (const auto& o : t.canvas.texts()) EXPECT_NE(o.text.rfind("X= ", 0), 0u);
}

TEST_F(ReadOut, ValueFarOffTheAxisIsClampedOntoTheBox) {
  // On a 10 mA axis this lies far above the box. The dot is held at the upper edge, while the text
  // still gives the real value.
  s.dblMeasMX(0, kColIa) = 500000;
  s.dblMeasMX(1, kColIa) = 500000;
  s.blnCursor = true;
  s.intCursorX = 600;
  s.intCursorY = 100;
  draw();
  const auto c = circles();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back().y1, 1000);
  EXPECT_NE(findText("X=  120   Y1= 500000 "), nullptr);
}

TEST_F(ReadOut, NearestCurveWinsAndTiesKeepY1) {
  addCurve(2, {{100, 8}, {200, 8}});
  s.cboY2Var = 1;  // the same curves on the second axis, same range
  s.cboY2Scale = 1;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 10;
  s.blnCursor = true;
  s.intCursorX = 750;  // 150 V: curve 1 at 3 mA (B 300), curve 2 at 8 mA (B 800)
  // Curve 2 is 100 units from the click and curve 1 is 400 away. Both axes offer curve 2 at the
  // same height, and the text must then name Y1.
  s.intCursorY = 700;
  draw();
  EXPECT_EQ(circles().back().y1, 800);
  EXPECT_NE(findText("X=  150   Y1= 8 "), nullptr);
}

TEST_F(ReadOut, SecondAxisFind) {
  s.cboY1Var = 0;
  s.cboY2Var = 1;
  s.cboY2Scale = 1;
  s.dblY2axisMin = 0;
  s.dblY2axisMax = 5;
  s.blnCursor = true;
  s.intCursorX = 500;
  s.intCursorY = 300;
  draw();
  // The second axis has its own scale: 2 mA on 0 to 5 mA is 400 units, where the first axis would
  // give 200.
  EXPECT_EQ(circles().back().y1, 400);
  EXPECT_NE(findText("X=  100   Y2= 2 "), nullptr);
}

// The status line names the picked curve by its stepping value and gives X
// and each shown quantity of that curve with 4 significant digits.
TEST_F(ReadOut, StatusLineNamesTheCurve) {
  struct Case {
    const char* name;
    int y2;       // Y2 quantity (Y1 is Ia)
    int cursorY;  // where the click is, in plot units
    bool cursor;  // blnCursor
    const char* status;
  };
  const Case cases[] = {
      {"Ia only", 0, 360, true, "Vg = -1.5 V: Va 150.0 V, Ia 3.612 mA"},
      {"Is shown on Y2", 2, 360, true, "Vg = -1.5 V: Va 150.0 V, Ia 3.612 mA, Is 0.02500 mA"},
      {"the same quantity on both axes", 1, 360, true, "Vg = -1.5 V: Va 150.0 V, Ia 3.612 mA"},
      {"picked on Y2's stored curve", 6, 900, true, "Vg = 0 V: Va 150.0 V, stored Ia 9.000 mA"},
      {"picked on Y1 beside a stored Y2", 6, 360, true, "Vg = -1.5 V: Va 150.0 V, Ia 3.612 mA"},
      {"no read-out", 2, 360, false, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    // Must follow SetUp, which appends its own curve at the current nextRow. From 0 the case's
    // curve replaces the data from the first row, and its closing 0 ends the measurement before
    // any leftover rows.
    nextRow = 0;
    s.lblNameVar1 = "Va";
    s.dblVar2[0] = 0;
    addCurve(1, {{100, 8}, {200, 10}});  // stored: 9 mA at 150 V
    cmdStore_Click(t.app);
    nextRow = 0;
    s.dblVar2[0] = -1.5;
    // Values between two points are interpolated: halfway from 2 to 5.224 is 3.612 mA, about 361
    // units, so the click at 360 selects it. Is lies halfway between 0.02 and 0.03 and is padded
    // to four digits as 0.02500.
    addCurve(1, {{100, 2}, {200, 5.224}});  // 3.612 mA at 150 V
    s.dblMeasMX(0, kColIs) = 0.02;
    s.dblMeasMX(1, kColIs) = 0.03;
    s.cboY2Var = c.y2;
    s.cboY2Scale = 1;
    s.dblY2axisMin = 0;
    s.dblY2axisMax = 10;
    s.blnCursor = c.cursor;
    s.intCursorX = 750;
    s.intCursorY = static_cast<int16>(c.cursorY);
    draw();
    EXPECT_EQ(s.lblCursorStatus, c.status) << c.name;
  }
  // Nothing under the click: no status either.
  s.blnCursor = true;
  // 20 V, left of the curve's first point at 100 V.
  s.intCursorX = 100;
  draw();
  EXPECT_EQ(s.lblCursorStatus, "");
}

TEST_F(ReadOut, MouseDownSetsTheCursorAndAClickOutsideRemovesIt) {
  // The handler stores the rounded position and redraws by itself, so no draw() is needed before
  // the checks.
  picScreen_MouseDown(t.app, 500.4, 299.5);
  EXPECT_EQ(s.intCursorX, 500);
  EXPECT_EQ(s.intCursorY, 300);  // a half to the even neighbour
  EXPECT_TRUE(s.blnCursor);
  ASSERT_FALSE(circles().empty());
  EXPECT_EQ(circles().back().y1, 200);

  t.canvas.ops.clear();
  picScreen_MouseDown(t.app, 1050, 300);
  EXPECT_FALSE(s.blnCursor);
  for (const auto& o : t.canvas.texts()) EXPECT_NE(o.text.rfind("X= ", 0), 0u);
  EXPECT_NE(findText("Kathrix V3.10"), nullptr);  // but the picture is redrawn
}

// The cursor fields are 16 bits wide, so a position outside their range is held at the nearest
// limit instead of wrapping round to a point that might fall inside the box.
TEST_F(ReadOut, MouseDownFarOutsideDoesNotOverflow) {
  picScreen_MouseDown(t.app, 1e9, -1e9);
  EXPECT_FALSE(s.blnCursor);
  EXPECT_EQ(s.intCursorX, 32767);
  EXPECT_EQ(s.intCursorY, -32768);
}

TEST_F(ReadOut, ResetMeasMXRemovesTheReadOut) {
  picScreen_MouseDown(t.app, 500, 300);
  ASSERT_TRUE(s.blnCursor);
  // Clearing the matrix has to drop the click as well; otherwise the next measurement would show a
  // dot for a position chosen on the old curves.
  ResetMeasMX(s);
  EXPECT_FALSE(s.blnCursor);
  nextRow = 0;
  addCurve(1, {{100, 2}, {200, 4}});  // a new measurement under the old click
  draw();
  ASSERT_FALSE(circles().empty());
  for (const auto& c : circles()) EXPECT_EQ(c.x2, 7);
}

// ---- overlays ----------------------------------------------------------------

struct Overlay : Graph {
  // Keeps solid lines of one colour but drops verticals starting at 0 or -5, as the box sides and
  // X ticks do. The grid is off in this fixture because its lines share the load line's green.
  std::vector<Op> segments(Rgb color) const {
    std::vector<Op> r;
    for (const auto& o : linesIn(color))
      if (o.style == LineStyle::Solid && !(o.x1 == o.x2 && (o.y1 == 0 || o.y1 == -5))) r.push_back(o);
    return r;
  }
  void SetUp() override {
    Graph::SetUp();
    s.chkGrid = false;
  }
};

TEST_F(Overlay, LoadLineTenKohm) {
  s.txtRload = "10";
  draw();
  const auto seg = segments(kGreen);
  // The 300 V range is walked in 100 steps of 3 V, 10 units each. At 0 V the current is 300 V / 10
  // kohm = 30 mA, which is 750 units on a 40 mA axis.
  ASSERT_EQ(seg.size(), 100u);
  EXPECT_EQ(seg[0].x1, 0);
  EXPECT_EQ(seg[0].y1, 750);   // 30 mA
  EXPECT_EQ(seg[99].x1, 990);  // 297 V
  EXPECT_EQ(seg[99].x2, 1000);
  EXPECT_EQ(seg[99].y2, 0);  // meets the X axis at 300 V
  const Op* label = findText("Rload (k):");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x1, 1150);
  EXPECT_EQ(label->y1, 40);
  EXPECT_EQ(label->color, kGreen);
  const Op* value = findText("10");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->x1, 1150);
  EXPECT_EQ(value->y1, -20);
}

TEST_F(Overlay, LoadLineOneKohmStartsInsideTheBox) {
  s.txtRload = "1";
  draw();
  const auto seg = segments(kGreen);
  // A step whose start lies above the box is left out whole: 258 V would need 42 mA, so the first
  // segment starts at 261 V with 39 mA.
  ASSERT_EQ(seg.size(), 13u);  // 261, 264, ..., 297 V
  EXPECT_EQ(seg[0].x1, 870);   // 261 V
  EXPECT_EQ(seg[0].y1, 975);   // 39 mA
  EXPECT_EQ(seg[0].x2, 880);
  EXPECT_EQ(seg[0].y2, 900);
  EXPECT_EQ(seg.back().x2, 1000);
  EXPECT_EQ(seg.back().y2, 0);
}

TEST_F(Overlay, DissipationTwoWatts) {
  s.txtPmax = "2";
  draw();
  const auto seg = segments(kRed);
  // The curve starts where it enters the box: 2000 mW / 40 mA = 50 V. Steps of 3 V then make 84
  // starts up to 299 V, and the last segment is cut short at 300 V. Its points are rounded to
  // whole units, so 166.67 becomes 167.
  ASSERT_EQ(seg.size(), 84u);  // 50, 53, ..., 299 V
  EXPECT_EQ(seg[0].x1, 167);   // 50 V
  EXPECT_EQ(seg[0].y1, 1000);  // 40 mA
  EXPECT_EQ(seg.back().x1, 997);
  EXPECT_EQ(seg.back().y1, 167);  // about 6.7 mA
  EXPECT_EQ(seg.back().x2, 1000);
  const Op* label = findText("Pmax (W):");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->y1, 180);
  EXPECT_EQ(label->color, kRed);
  const Op* value = findText("2");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->y1, 120);
}

// The order decides what lies on top: curves and their markers must not be covered by the
// overlays.
TEST_F(Overlay, DissipationBeforeLoadLineBeforeCurves) {
  s.txtPmax = "2";
  s.txtRload = "10";
  addCurve(1, {{0, 0}, {300, 40}});
  draw();
  int pmax = -1, rload = -1, curve = -1;
  for (int i = 0; i < static_cast<int>(t.canvas.ops.size()); ++i) {
    const Op& o = t.canvas.ops[static_cast<std::size_t>(i)];
    if (o.kind == Op::Text && o.text == "Pmax (W):") pmax = i;
    if (o.kind == Op::Text && o.text == "Rload (k):") rload = i;
    if (o.kind == Op::Circle && curve < 0) curve = i;
  }
  EXPECT_LT(pmax, rload);
  EXPECT_LT(rload, curve);
}

TEST_F(Overlay, OffForSmallOrNonNumericValues) {
  for (const char* text : {"0", "0.001", "", "abc", "-5"}) {
    s.txtRload = text;
    // The two limits differ: 0.001 is just at the load line's threshold, but as a power it is 1 mW
    // and would be drawn, so the dissipation curve gets a far smaller value.
    s.txtPmax = std::string(text) == "0.001" ? "0.0000000009" : text;
    draw();
    EXPECT_TRUE(segments(kGreen).empty()) << text;
    EXPECT_TRUE(segments(kRed).empty()) << text;
    EXPECT_EQ(findText("Rload (k):"), nullptr) << text;
    EXPECT_EQ(findText("Pmax (W):"), nullptr) << text;
  }
}

// The switch-off thresholds themselves: 0.001 kohm for the load line and
// 1e-6 mW (Pmax in W times 1000) for the dissipation curve; just above either
// the overlay and its label are drawn.
TEST_F(Overlay, ThresholdsOfBothOverlays) {
  struct Row {
    const char* rload;
    const char* pmax;
    bool drawn;
  };
  // 0.0000000009 W is 9e-7 mW, just under the limit, and 0.0000000011 W is 1.1e-6 mW, just over
  // it. The row with 0.001 kohm shows that the threshold itself still counts as off.
  for (const Row& r : {Row{"0.001", "0.0000000009", false}, Row{"0.0011", "0.0000000011", true},
                       Row{"0.002", "0.000000002", true}}) {
    s.txtRload = r.rload;
    s.txtPmax = r.pmax;
    draw();
    EXPECT_EQ(findText("Rload (k):") != nullptr, r.drawn) << r.rload;
    EXPECT_EQ(findText("Pmax (W):") != nullptr, r.drawn) << r.pmax;
  }
}

// The overlays relate a voltage to the anode current, so they need a current on the first axis and
// Va or Vs along X. A slope on Y1 or a sweep of Vg removes them, labels included.
TEST_F(Overlay, NotDrawnForDerivedQuantitiesOrGridSweeps) {
  s.txtRload = "10";
  s.txtPmax = "2";
  s.cboY1Var = 4;  // dIa/dV
  draw();
  EXPECT_EQ(findText("Rload (k):"), nullptr);
  s.cboY1Var = 1;
  s.intXaxisCol = kColVg;
  draw();
  EXPECT_EQ(findText("Pmax (W):"), nullptr);
  s.intXaxisCol = kColVs;  // screen characteristics do get them
  draw();
  EXPECT_NE(findText("Pmax (W):"), nullptr);
  EXPECT_NE(findText("Rload (k):"), nullptr);
}

TEST_F(Overlay, LabelsEvenWithoutASegmentInTheBox) {
  s.dblY1axisMin = 10;
  s.txtRload = "1000";  // at most 0.3 mA: below the Y range
  s.txtPmax = "0.5";
  draw();
  EXPECT_TRUE(segments(kGreen).empty());
  EXPECT_NE(findText("Rload (k):"), nullptr);
  EXPECT_NE(findText("Pmax (W):"), nullptr);
}

// Both ranges are awkward for stepping along the curve: with a highest current of -1 mA the entry
// voltage would be 2000 / -1, and an X range from 300 to 300 has no width. draw() must return
// without a segment in either case.
TEST_F(Overlay, DissipationOverAnEmptyOrNegativeRangeEnds) {
  s.txtPmax = "2";
  s.dblY1axisMin = -10;
  s.dblY1axisMax = -1;
  draw();
  EXPECT_TRUE(segments(kRed).empty());
  EXPECT_NE(findText("Pmax (W):"), nullptr);
  s.dblY1axisMin = 0;
  s.dblY1axisMax = 40;
  s.dblXaxisMin = 300;
  s.dblXaxisMax = 300;
  draw();
  EXPECT_TRUE(segments(kRed).empty());
}

// ---- fields and events -------------------------------------------------------

TEST_F(Graph, ScaleResolutionRunsBeforeDrawing) {
  s.cboXScale = 0;
  s.dblVar1Start = 2;
  s.dblVar1Stop = 200;
  s.cboY1Scale = 0;
  addCurve(1, {{2, 0}, {200, 37.2}});
  // With both scales on 0 the manual limits are replaced during the redraw: X ends at the sweep's
  // stop value and Y1 at 40, the next round value above the 37.2 mA peak.
  draw();
  EXPECT_EQ(s.txtXmax, "200");
  EXPECT_EQ(s.txtY1max, "40");
  const auto yLabels = textsAt(-100);
  ASSERT_EQ(yLabels.size(), 9u);
  EXPECT_EQ(yLabels[8].text, " 40 ");
}

TEST_F(Graph, ControlClicksRedraw) {
  GraphControl_Click(t.app);
  EXPECT_NE(findText("Kathrix V3.10"), nullptr);
  // Emptied by hand because the handlers redraw without going through draw(); the text found next
  // must come from the title handler.
  t.canvas.ops.clear();
  s.txtTitle = "new";
  s.optTitleOff = false;
  s.optTitleTop = true;
  txtTitle_Confirm(t.app);
  EXPECT_NE(findText("new"), nullptr);
}

TEST_F(Graph, AFitIsNeverAskedForAnInvalidDegree) {
  // The fit region stays as it was when the degree cannot be used.
  addCurve(1, {{0, 0}, {300, 40}});
  s.cboY1Var = 3;
  s.dblMeasMX(2000, 0) = 1;
  // An arbitrary value planted in the fit rows. A fit that ran would overwrite it, so finding it
  // unchanged proves that none did.
  s.dblMeasMX(2000, kColIa) = 12.5;
  s.dblMeasMX(2001, 0) = kEndMarker;
  for (const char* degree : {"-1", "30", "x"}) {
    s.txtDegree = degree;
    EXPECT_NO_THROW(draw()) << degree;
    EXPECT_EQ(s.dblMeasMX(2000, kColIa), 12.5) << degree;
  }
}

TEST_F(Graph, FitSpansTheXRangeAsItStoodBeforeThisRedraw) {
  addCurve(1, {{0, 0}, {100, 10}, {200, 20}, {300, 30}});
  s.cboY2Var = 3;   // Ia fit
  s.cboXScale = 0;  // Track: the axis becomes 0 .. 300 in this redraw
  s.dblXaxisMin = 0;
  s.dblXaxisMax = 200;
  s.txtDegree = "1";
  draw();
  EXPECT_EQ(s.dblXaxisMax, 300);
  EXPECT_EQ(s.dblMeasMX(2000, 0), 1);
  EXPECT_DOUBLE_EQ(s.dblMeasMX(2001, kColVa), 2);  // a hundredth of 0 .. 200
  // Row 2000 + n holds the fit at n hundredths of the range, so row 2050 is at 100 V, where the
  // line Ia = Va / 10 gives 10 mA. A hundred points fill rows 2000 to 2099 and the end marker
  // follows in row 2100.
  EXPECT_NEAR(s.dblMeasMX(2050, kColIa), 10, 1e-9);
  EXPECT_EQ(s.dblMeasMX(2100, 0), kEndMarker);
  draw();  // the next redraw fits over the new range
  EXPECT_DOUBLE_EQ(s.dblMeasMX(2001, kColVa), 3);
}

TEST_F(Graph, NoFitWhileMeasuringOrWithoutAFittedQuantity) {
  addCurve(1, {{0, 0}, {300, 30}});
  s.dblMeasMX(2000, 0) = 1;
  s.dblMeasMX(2000, kColIa) = 12.5;
  s.dblMeasMX(2001, 0) = kEndMarker;
  s.cboY1Var = 1;
  s.cboY2Var = 2;
  draw();
  EXPECT_EQ(s.dblMeasMX(2000, kColIa), 12.5);
  // From here on a fitted quantity is shown, so only the measuring state and then the empty matrix
  // hold the fit back. The last redraw removes both obstacles and has to replace the planted
  // value.
  s.cboY2Var = 5;
  s.intMeasStat = MeasStat::Measuring;
  draw();
  EXPECT_EQ(s.dblMeasMX(2000, kColIa), 12.5);
  s.intMeasStat = MeasStat::Ready;
  s.dblMeasMX(0, 0) = kEndMarker;  // the measurement is empty
  draw();
  EXPECT_EQ(s.dblMeasMX(2000, kColIa), 12.5);
  nextRow = 0;
  addCurve(1, {{0, 0}, {300, 30}});
  draw();
  EXPECT_NE(s.dblMeasMX(2000, kColIa), 12.5);
}

TEST_F(Graph, HeaterSweepDrawsTheFitAgainstTheHeaterVoltage) {
  s.intXaxisCol = kColVf;
  s.dblXaxisMax = 6.3;
  // Written directly because addCurve fills the Va column and this sweep runs over Vf. Each step
  // adds 2 V and 1 mA, hence the constant slope of 2 kohm.
  for (int r = 0; r < 4; ++r) {
    s.dblMeasMX(r, 0) = 1;
    s.dblMeasMX(r, kColVf) = 2.0 * r;
    s.dblMeasMX(r, kColIa) = 1.0 * r;
  }
  s.dblMeasMX(4, 0) = 0;
  s.cboY1Var = 5;  // dV/dIa: 2 kohm everywhere
  s.cboY1Scale = 0;
  s.cboY1Marker = 2;
  s.txtDegree = "1";
  draw();
  EXPECT_EQ(YQuantityOf(s, 5).column, FitDvDiaColumn(s));
  // The fit also writes its X values, here into the Vf column, so the slope must go to another
  // column or it would overwrite them.
  EXPECT_NE(FitDvDiaColumn(s), kColVf);
  EXPECT_NEAR(s.dblY1axisMax, 2, 1e-6);
  // 100 filled markers spread over the X axis, all at the fitted 2 kohm.
  std::vector<Op> dots;
  for (const auto& c : circles())
    if (c.fill == kBlack) dots.push_back(c);
  ASSERT_EQ(dots.size(), 100u);
  EXPECT_EQ(dots.front().x1, 0);
  // The fit points are a hundredth of the range apart, so the last of them lies at about 990 and
  // not on the right edge.
  EXPECT_GT(dots.back().x1, 980);
  for (const auto& d : dots) EXPECT_NEAR(d.y1, 1000, 1);
}

}  // namespace
}  // namespace kx
