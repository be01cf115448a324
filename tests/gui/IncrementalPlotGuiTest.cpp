// A run draws each new point onto the kept picture when the redraw merely
// continues it. The picture must be exactly, pixel for pixel, the one a
// whole redraw gives: at every point of a run, and whatever changes on the
// way (scales, the compliance warning, a second axis, a kept plot, markers
// or none).

#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/PlotRenderer.h"
#include "gui/CanvasApp.h"
#include "platform/QtCanvas.h"
#include "program/Startup.h"
#include "setup/SweepComposer.h"
#include "support/Fakes.h"

namespace kx::ui::test {
namespace {

struct RunCase {
  const char* what;
  std::function<void(AppState&)> setUp;
  // Changes made before drawing point i (the run's own doings aside).
  std::function<void(AppState&, int)> atPoint;
};

class IncrementalPlot : public InTempDir<::testing::TestWithParam<RunCase>> {};

// Empty when the two pictures differ only inside `r`; otherwise where not.
std::string UnchangedOutside(const QImage& a, const QImage& b, const QRect& r) {
  if (a.size() != b.size()) return "the picture changed its size";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!r.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " changed outside " +
               std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
  return "";
}

// Three curves of eleven points (type 0: Vg -10 .. 0 at three anode
// voltages), measured one point after another as a run does, with the
// picture checked after every point against the same picture drawn whole on
// a fresh surface.
TEST_P(IncrementalPlot, EveryPointGivesThePictureOfAWholeRedraw) {
  const RunCase& c = GetParam();
  CanvasApp live;
  Form1_Load(live.app);
  AppState& s = live.app.s;
  s.dblVar2[0] = 150;
  s.dblVar2[1] = 200;
  s.dblVar2[2] = 250;
  s.intVar2Count = 3;
  c.setUp(s);
  ComposeMatrix(live.app);
  s.intMeasStat = MeasStat::Measuring;
  DrawPicture(live.app);
  // The states drawn since the last redraw that cleared the picture: a
  // whole redraw of a kept plot draws them all again.
  std::vector<AppState> sinceClear{s};
  int continued = 0;
  for (int i = 0; i < 33; ++i) {
    MeasMatrix& mx = s.dblMeasMX;
    mx(i, kColCurve) = std::fabs(mx(i, kColCurve));
    mx(i, kColIa) = 0.2 * (i % 11) * (i % 11) + 4.0 * (i / 11);
    mx(i, kColIs) = 0.1 * (i % 11) + 1.0;
    c.atPoint(s, i);
    if (!s.chkKeepPlot) sinceClear.clear();
    sinceClear.push_back(s);
    const QImage previous = live.canvas.image().copy();
    live.canvas.takeChangedRect();
    const auto before = live.canvas.changeCount();
    DrawPicture(live.app);
    // A redraw that continues the picture draws a marker and a line.
    const bool continues = live.canvas.changeCount() - before <= 3;
    if (continues) ++continued;
    // The window repaints only the part said to have changed: every pixel
    // that did must lie in it, and a continued picture names a small part.
    const QRect changed = live.canvas.takeChangedRect();
    ASSERT_EQ(UnchangedOutside(previous, live.canvas.image(), changed), "") << c.what << ", point " << i;
    if (continues) {
      EXPECT_LT(changed.width() * changed.height(), previous.width() * previous.height() / 10)
          << c.what << ", point " << i;
    }

    CanvasApp whole;
    for (AppState& drawn : sinceClear) {
      whole.app.s = drawn;
      DrawPicture(whole.app);
    }
    ASSERT_EQ(live.canvas.image(), whole.canvas.image()) << c.what << ", point " << i;
  }
  // The usual run (one axis, markers and lines) draws most points onto the
  // kept picture: all but a curve's first two points (its legend entry
  // appears with the second) and the run's first.
  if (std::string(c.what) == "markers and lines") {
    EXPECT_GE(continued, 33 - 3 * 2 - 1);
  }
}

// The read-out is drawn last: switched off, the redraw is the kept picture
// less its end, and must not keep that end.
TEST_F(IncrementalPlot, ARedrawShorterThanThePictureDrawsItWhole) {
  CanvasApp live;
  Form1_Load(live.app);
  AppState& s = live.app.s;
  ComposeMatrix(live.app);
  for (int i = 0; i < 11; ++i) {
    s.dblMeasMX(i, kColCurve) = 1;
    s.dblMeasMX(i, kColIa) = 2.0 * i;
  }
  s.blnCursor = true;
  s.intCursorX = 500;
  s.intCursorY = 100;
  DrawPicture(live.app);
  const QImage withReadOut = live.canvas.image();
  s.blnCursor = false;
  DrawPicture(live.app);
  CanvasApp whole;
  whole.app.s = s;
  DrawPicture(whole.app);
  EXPECT_NE(withReadOut, whole.canvas.image());  // the read-out was there
  EXPECT_EQ(live.canvas.image(), whole.canvas.image());
}

void noChange(AppState&, int) {}

INSTANTIATE_TEST_SUITE_P(Runs, IncrementalPlot,
                         ::testing::Values(
                             // Y1 on a manual scale of 0 .. 40 mA: the axes stay as they are.
                             RunCase{"markers and lines",
                                     [](AppState& s) {
                                       s.cboY1Scale = 1;
                                       s.dblY1axisMax = 40;
                                     },
                                     noChange},
                             // Lines alone: a new segment would join the last run of lines.
                             RunCase{"lines without markers", [](AppState& s) { s.cboY1Marker = 0; },
                                     noChange},
                             // Dashed lines alone: the dashes run on from one segment to the next.
                             RunCase{"dashed lines without markers",
                                     [](AppState& s) {
                                       s.cboY1Marker = 0;
                                       s.cboY1Line = 3;
                                     },
                                     noChange},
                             RunCase{"dotted lines without markers",
                                     [](AppState& s) {
                                       s.cboY1Marker = 0;
                                       s.cboY1Line = 2;
                                     },
                                     noChange},
                             RunCase{"markers without lines", [](AppState& s) { s.cboY1Line = 0; }, noChange},
                             RunCase{"a second axis", [](AppState& s) { s.cboY2Var = 2; }, noChange},
                             // Auto (the default): the axis grows with the largest current.
                             RunCase{"automatic scale", [](AppState& s) { s.cboY1Scale = 0; }, noChange},
                             RunCase{"compliance warning on the way", [](AppState&) {},
                                     [](AppState& s, int i) {
                                       if (i == 15) s.blnComplianceError = true;
                                     }},
                             RunCase{"plot kept from the middle on", [](AppState&) {},
                                     [](AppState& s, int i) {
                                       if (i == 20) s.chkKeepPlot = true;
                                     }},
                             RunCase{"colour switched off on the way", [](AppState&) {},
                                     [](AppState& s, int i) {
                                       if (i == 25) s.chkColor = false;
                                     }}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace kx::ui::test
