/*
 * Checks the main window against the shared application state in both directions: what a control
 * or a click on the graph puts into the state, and what the state makes the controls and the graph
 * show. Controls are looked up by name in the window the fixture provides. Tests that change the
 * state directly then have to sync or draw before the widgets can be compared with it. Mouse
 * presses are sent straight to the graph widget, aimed at logical plot coordinates scaled to its
 * current pixel size.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <vector>

#include "app/NumberText.h"
#include "graph/PlotRenderer.h"
#include "gui/GuiFixture.h"
#include "platform/QtCanvas.h"

namespace kx::ui::test {
namespace {

using MainWindowGui = GuiFixture;

TEST_F(MainWindowGui, CaptionFramesAndEveryControlByName) {
  EXPECT_EQ(window->windowTitle(), "Kathrix (V3.10) - simulated 12AX7");  // the fixture simulates
  QStringList frames;
  for (auto* g : window->findChildren<QGroupBox*>()) frames << g->title();
  for (const char* f : {"Measurement Set-Up", "Curve Output", "Miscellaneous"})
    EXPECT_TRUE(frames.contains(f)) << f;

  for (const char* n :
       {"cboMeasType", "cboY1Var", "cboY2Var", "cboY1Marker", "cboY2Marker", "cboY1Line", "cboY2Line",
        "cboXScale", "cboY1Scale", "cboY2Scale", "cboIaRange", "cboIsRange", "cboAverage", "cboCompliance"})
    EXPECT_NE(find<QComboBox>(n), nullptr) << n;
  for (const char* n :
       {"txtMeasStart", "txtMeasStop", "txtMeasNintv", "txtVar2",    "txtConst1",  "txtConst2",
        "txtDelay",     "txtVheat",    "txtXmin",      "txtXmax",    "txtXmajor",  "txtY1min",
        "txtY1max",     "txtY1major",  "txtY2min",     "txtY2max",   "txtY2major", "txtTitle",
        "txtRload",     "txtPmax",     "txtDegree",    "txtNameVar1"})
    EXPECT_NE(find<QLineEdit>(n), nullptr) << n;
  for (const char* n : {"cmdMeasStart", "cmdMeasStop", "cmdPinsOn", "cmdQT", "cmdDebugCom", "cmdCalibration",
                        "cmdSave", "cmdSavePlot", "cmdOpenSetup", "cmdSaveSetup", "cmdStore"})
    EXPECT_NE(find<QPushButton>(n), nullptr) << n;
  for (const char* n : {"chkMeasLog", "chkExtVheat", "chkColor", "chkGrid", "chkKeepPlot"})
    EXPECT_NE(find<QCheckBox>(n), nullptr) << n;
  for (const char* n : {"optTitleTop", "optTitleGraph", "optTitleOff"})
    EXPECT_NE(find<QRadioButton>(n), nullptr) << n;
  for (const char* n : {"lblNameVar1", "lblNameVar2", "lblNameConst1", "lblNameConst2", "lblY1Unit",
                        "lblY2Unit", "lblXUnit", "lblInProgress"})
    EXPECT_NE(find<QLabel>(n), nullptr) << n;
  EXPECT_NE(find<QProgressBar>("ProgressBar1"), nullptr);
  auto* pic = find<QWidget>("picScreen");
  // An assertion that ends the test, unlike the expectations above, because the next check
  // dereferences the pointer.
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->size(), QSize(551, 361));
  // For looking at the layout: KATHRIX_SCREENSHOT=/tmp/main.png
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT")) window->grab().save(shot);
}

TEST_F(MainWindowGui, ListsShowTheirDefaultEntries) {
  // The two leading spaces are part of the entry and are compared too.
  EXPECT_EQ(find<QComboBox>("cboY1Var")->currentText(), "  Ia");
  EXPECT_EQ(find<QComboBox>("cboY2Var")->currentText(), "  none");
  EXPECT_EQ(find<QComboBox>("cboIaRange")->currentText(), "Automatic");
  EXPECT_EQ(find<QComboBox>("cboIsRange")->currentText(), "Automatic");
  EXPECT_EQ(find<QComboBox>("cboAverage")->currentText(), "Automatic");
  EXPECT_EQ(find<QComboBox>("cboCompliance")->currentText(), "200 mA");
  EXPECT_EQ(find<QComboBox>("cboMeasType")->currentIndex(), 0);
  EXPECT_EQ(find<QComboBox>("cboMeasType")->currentText(), "I (Vg , Va) with Vs, Vh constant");
  EXPECT_FALSE(find<QComboBox>("cboIaRange")->isEditable());
  EXPECT_FALSE(find<QComboBox>("cboCompliance")->isEditable());
}

TEST_F(MainWindowGui, ChoosingAListEntryReachesTheState) {
  // Setting the index from code does not make Qt emit activated, which it keeps for a choice by
  // the user, so the test emits the signal itself. The second half goes the other way: the state
  // is changed first and syncAll brings the list into line.
  auto* c = find<QComboBox>("cboCompliance");
  c->setCurrentIndex(3);
  emit c->activated(3);
  EXPECT_EQ(hub->app().s.cboCompliance, 3);
  hub->app().s.cboAverage = 2;
  hub->syncAll();
  EXPECT_EQ(find<QComboBox>("cboAverage")->currentText(), "4X");
}

// The window puts on the screen only the part of the picture a new point
// changed: what the screen shows must still be the whole picture, at every
// point of a run and after a redraw that changes everything.
TEST_F(MainWindowGui, ScreenShowsThePictureAfterEveryPoint) {
  AppState& s = hub->app().s;
  auto* pic = find<QWidget>("picScreen");
  ASSERT_NE(pic, nullptr);
  // Pending events are processed first so that an outstanding repaint reaches the window before it
  // is grabbed. The grab covers the whole window in device pixels, so the crop is scaled by the
  // pixel ratio: at a ratio of 2 the 551 x 361 graph is cut out as 1102 x 722.
  const auto onScreen = [&] {
    QApplication::processEvents();
    const QPoint at = pic->mapTo(window.get(), QPoint(0, 0));
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    return shown.copy(QRect(at * shown.devicePixelRatio(), pic->size() * shown.devicePixelRatio()))
        .convertToFormat(QImage::Format_RGB32);
  };
  // The canvas image gets the same format and ratio as the grabbed one, since images of different
  // formats never compare equal.
  const auto picture = [&] {
    QImage img = hub->canvas().image().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(1.0);
    return img;
  };
  s.intMeasStat = MeasStat::Measuring;
  hub->call(DrawPicture);
  // The picture is compared once before any point is added, so a mismatch inside the loop belongs
  // to the point just drawn.
  QImage shown = onScreen();
  shown.setDevicePixelRatio(1.0);
  ASSERT_EQ(shown, picture());
  // Eleven points on a parabola, from 0 at the first to 0.3 * 10 * 10 = 30 at the last, with a
  // comparison after each one.
  for (int r = 0; r <= 10; ++r) {
    s.dblMeasMX(r, kColCurve) = 1;
    s.dblMeasMX(r, kColIa) = 0.3 * r * r;
    hub->call(DrawPicture);
    shown = onScreen();
    shown.setDevicePixelRatio(1.0);
    ASSERT_EQ(shown, picture()) << "point " << r;
  }
  s.chkGrid = !s.chkGrid;  // every pixel of the plot box anew
  hub->call(DrawPicture);
  shown = onScreen();
  shown.setDevicePixelRatio(1.0);
  EXPECT_EQ(shown, picture());
}

// A click on the plot over a measured curve puts the read-out in words into
// the window's status line.
TEST_F(MainWindowGui, ClickOnTheGraphFillsTheStatusLine) {
  auto* status = find<QLabel>("lblCursorStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().isEmpty());
  AppState& s = hub->app().s;
  // The points are spread over whatever limits the axis has now, so the test does not depend on
  // the default scale: point 5 lies exactly halfway.
  const double x0 = s.dblXaxisMin, x1 = s.dblXaxisMax;
  s.dblVar2[0] = 150;
  for (int r = 0; r <= 10; ++r) {
    s.dblMeasMX(r, kColCurve) = 1;
    s.dblMeasMX(r, s.intXaxisCol) = x0 + (x1 - x0) * r / 10;
    s.dblMeasMX(r, kColIa) = r;  // 0..10 mA across the axis
  }
  // Curve number 0 in the row after the last point marks the end of the measured data.
  s.dblMeasMX(11, kColCurve) = 0;
  hub->call(DrawPicture);
  auto* pic = find<QWidget>("picScreen");
  ASSERT_NE(pic, nullptr);
  // The middle of the plot box: logical (500, 500).
  const QPointF at(700.0 / 1500 * pic->width(), 700.0 / 1400 * pic->height());
  // At 551 pixels for 1500 units, one pixel is about 2.7 units wide, so a click rounded to a whole
  // pixel can miss 500 slightly. The tolerance of 2 below allows for that.
  QMouseEvent press(QEvent::MouseButtonPress, at, pic->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(pic, &press);
  QApplication::processEvents();
  ASSERT_TRUE(s.blnCursor);
  // The click landed where it was aimed before the read-out is worked out from it.
  EXPECT_NEAR(s.intCursorX, 500, 2);
  // The expected values come from where the click really landed, not from 500. With the cursor at
  // 499, t lies 0.499 of the way along the axis and the current is 4.99 mA; the data is a straight
  // line, so interpolating between two points gives the same figure.
  const double t = x0 + (x1 - x0) * s.intCursorX / 1000.0;
  const double ia = (t - x0) / (x1 - x0) * 10;
  EXPECT_EQ(status->text().toStdString(), s.lblNameVar2 + " = 150 V: " + s.lblNameVar1 + " " +
                                              SignificantForm(t, 4) + " V, Ia " + SignificantForm(ia, 4) +
                                              " mA");
}

TEST_F(MainWindowGui, ExternalHeaterFieldShowsItsUnit) {
  auto* field = find<QLineEdit>("txtVheat");
  auto* unit = find<QLabel>("lblVheatUnit");
  ASSERT_NE(field, nullptr);
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->isVisible());
  find<QCheckBox>("chkExtVheat")->click();
  QApplication::processEvents();
  ASSERT_TRUE(field->isVisible());
  EXPECT_TRUE(unit->isVisible());
  EXPECT_EQ(unit->text(), "V");
  // The left edge of the unit must not lie before the right edge of the field, both measured in
  // window coordinates so that their parents do not matter.
  EXPECT_GE(unit->mapTo(window.get(), QPoint(0, 0)).x(),
            field->mapTo(window.get(), QPoint(field->width(), 0)).x());
}

// The unit texts beside the tick fields change with the quantities shown
// (empty, "mA", "mA/V", "kohm"); the fields to their left stay where they are.
TEST_F(MainWindowGui, TickFieldsDoNotMoveWhenTheUnitTextChanges) {
  // Window coordinates also reveal a shift of an enclosing frame, which a position relative to the
  // parent would hide.
  auto place = [&](const char* name) {
    auto* w = find<QWidget>(name);
    EXPECT_NE(w, nullptr) << name;
    return w ? w->mapTo(window.get(), QPoint(0, 0)) : QPoint();
  };
  auto choose = [&](const char* combo, int index) {
    auto* c = find<QComboBox>(combo);
    c->setCurrentIndex(index);
    emit c->activated(index);
    QApplication::processEvents();
  };
  const char* fields[] = {"txtXmajor", "txtY1major", "txtY2major", "txtY1max"};
  std::vector<QPoint> before;
  for (const char* f : fields) before.push_back(place(f));
  struct Step {
    const char* combo;
    int index;
    const char* unit;
  };
  // The steps build on each other: Y1 is emptied while Y2 still shows mA/V. Positions are compared
  // with those taken before the first step, so small shifts cannot add up unnoticed.
  for (const Step& step : {Step{"cboY2Var", 5, "kohm"}, Step{"cboY2Var", 4, "mA/V"}, Step{"cboY1Var", 0, ""},
                           Step{"cboY2Var", 0, ""}}) {
    choose(step.combo, step.index);
    // Character 4 of the list's name is its axis number, as in "cboY1Var", and picks the unit
    // label to read.
    EXPECT_EQ(find<QLabel>(step.combo[4] == '1' ? "lblY1Unit" : "lblY2Unit")->text().toStdString(),
              step.unit);
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(place(fields[i]), before[i]) << fields[i] << " after " << step.combo << " " << step.index;
  }
}

// The graph grows with the window and a click still lands on the logical
// point under it.
TEST_F(MainWindowGui, TheGraphGrowsWithTheWindow) {
  auto* pic = find<QWidget>("picScreen");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->size(), QSize(551, 361));  // the first size
  const QSize first = window->size();
  window->resize(first.width() + 400, first.height() + 300);
  QApplication::processEvents();
  // Of the 400 and 300 pixels added, the graph has to take all but 20 each way.
  EXPECT_GE(pic->width(), 551 + 380) << window->width() << " " << find<QWidget>("frmMeasSetup")->width();
  EXPECT_GE(pic->height(), 361 + 280);
  EXPECT_EQ(hub->canvas().pixelSize(), pic->size());
  const QPointF centre(pic->width() * 700.0 / 1500, pic->height() * 700.0 / 1400);  // logical (500, 500)
  QMouseEvent press(QEvent::MouseButtonPress, centre, pic->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pic, &press);
  EXPECT_NEAR(hub->app().s.intCursorX, 500, 2);
  EXPECT_NEAR(hub->app().s.intCursorY, 500, 2);
  // Going back must restore the exact first size, which shows that growing leaves no larger
  // minimum behind.
  window->resize(first);
  QApplication::processEvents();
  EXPECT_EQ(pic->size(), QSize(551, 361));
}

}  // namespace
}  // namespace kx::ui::test
