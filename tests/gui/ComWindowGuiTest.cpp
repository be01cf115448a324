// The communications window as a real Qt window on the offscreen platform.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "gui/GuiFixture.h"
#include "instrument/CodecAdapters.h"
#include "instrument/Measurement.h"

namespace kx::ui::test {
namespace {

using ComWindowGui = GuiFixture;

// The fixture has already run start-up by the time the body begins, so these checks see the window
// as start-up leaves it: created and loaded, but not shown.
TEST_F(ComWindowGui, CreatedHiddenAtStartWithEveryControl) {
  auto* w = find<QWidget>("frmCom");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(hub->app().com.loaded);
  EXPECT_EQ(w->windowTitle(), "Communications - simulated 12AX7");  // the fixture simulates
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // It must be a top-level window of its own and not a panel inside the main window.
  EXPECT_TRUE(w->isWindow());

  QStringList frames;
  for (auto* g : w->findChildren<QGroupBox*>()) frames << g->title();
  EXPECT_TRUE(frames.contains("Com Port"));
  EXPECT_TRUE(frames.contains("Communication Debug"));

  auto* cbo = find<QComboBox>("cboComNumber");
  ASSERT_NE(cbo, nullptr);
  ASSERT_EQ(cbo->count(), 10);
  EXPECT_EQ(cbo->itemText(0), "Com Port 1");
  EXPECT_EQ(cbo->itemText(9), "Com Port 10");
  // The list index counts from 0 and the port number from 1, so port 1 is index 0.
  EXPECT_EQ(cbo->currentIndex(), hub->app().s.intCOMport - 1);
  for (auto [name, caption] : {std::pair{"cmdCloseCom", "Close Comport"}, std::pair{"cmdEsc", "Send esc"},
                               std::pair{"cmdPing", "ping"}}) {
    auto* b = find<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->text(), caption);
  }
  auto* dbg = find<QCheckBox>("chkDebug");
  auto* corr = find<QCheckBox>("chkcorrection");
  ASSERT_NE(dbg, nullptr);
  ASSERT_NE(corr, nullptr);
  EXPECT_EQ(dbg->text(), "debug");
  EXPECT_FALSE(dbg->isChecked());
  EXPECT_EQ(corr->text(), "Voltage Corr.");
  EXPECT_TRUE(corr->isChecked());

  // Pairs of label name and the caption it carries before any traffic. The loops build the names
  // from a row and a suffix: "lblValue" and "Va" give "lblValueVa", 12 labels in this first block.
  std::vector<std::pair<std::string, QString>> design;
  for (const char* e : {"Va", "Vs", "Vg", "Vf"})
    for (const char* row : {"lblValue", "lblInteger", "lblString"})
      design.emplace_back(std::string(row) + e, "---");
  for (const char* n : {"lblIaGain", "lblIsGain", "lblAverage", "lblCompliance", "lblStat", "lblIaRetGainHex",
                        "lblIsRetGainHex", "lblIsRetGainDec"})
    design.emplace_back(n, "--");
  // Gives "lblStr1" to "lblVal8", 24 labels.
  for (int k = 1; k <= 8; ++k)
    for (const char* row : {"lblStr", "lblInt", "lblVal"})
      design.emplace_back(row + std::to_string(k), "---");
  // This one has three dashes while lblIsRetGainDec in the list above has two, so the two cannot
  // share a loop.
  design.emplace_back("lblIaRetGainDec", "---");
  design.emplace_back("lblActualAverage", "---");
  for (const auto& [name, text] : design) {
    auto* l = find<QLabel>(name.c_str());
    ASSERT_NE(l, nullptr) << name;
    EXPECT_EQ(l->text(), text) << name;
  }
  // Start-up clears the two traffic captions.
  EXPECT_EQ(find<QLabel>("lblStringSend")->text(), "");
  EXPECT_EQ(find<QLabel>("lblStringEcho")->text(), "");
}

// Changes the window's state away from its defaults, closes it and opens it again: nothing of the
// earlier session may come back.
TEST_F(ComWindowGui, DebugShowsItAndTheCloseBoxDestroysIt) {
  auto* w = find<QWidget>("frmCom");
  ASSERT_NE(w, nullptr);
  find<QPushButton>("cmdDebugCom")->click();
  EXPECT_TRUE(w->isVisible());
  // For looking at the layout: KATHRIX_SCREENSHOT_COM=/tmp/com.png
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_COM")) w->grab().save(shot);

  // A click toggles. The debug box starts unticked and becomes true, the correction box starts
  // ticked and becomes false, so both differ from their defaults before the window is closed.
  find<QCheckBox>("chkDebug")->click();
  EXPECT_TRUE(hub->app().com.chkDebug);
  find<QCheckBox>("chkcorrection")->click();
  EXPECT_FALSE(hub->app().com.chkcorrection);
  // The other direction: the value is written to the program's state and syncAll carries it to the
  // label.
  hub->app().com.lblStat = "11";
  hub->syncAll();
  EXPECT_EQ(find<QLabel>("lblStat")->text(), "11");

  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(hub->app().com.loaded);

  find<QPushButton>("cmdDebugCom")->click();
  // Looked up again instead of reusing the old pointer, since opening after a close may have built
  // a new widget.
  w = find<QWidget>("frmCom");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(find<QCheckBox>("chkDebug")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("chkcorrection")->isChecked());
  EXPECT_EQ(find<QLabel>("lblStat")->text(), "--");
  // The design caption, not the empty text found after start-up: the clearing belongs to start-up
  // and is not repeated when the window is reopened.
  EXPECT_EQ(find<QLabel>("lblStringSend")->text(), "0000000000000000");
}

// Traffic while the window is hidden is what it shows when it opens.
TEST_F(ComWindowGui, TrafficWhileHiddenIsShownWhenTheWindowOpens) {
  auto* w = find<QWidget>("frmCom");
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->isVisible());
  // The button sits in the hidden window, but Qt's click() works on a hidden button as long as it
  // is enabled.
  find<QPushButton>("cmdPing")->click();
  EXPECT_TRUE(warnings().empty());
  // The state is checked before the window opens and the labels after it, so a failure tells
  // whether the traffic was not recorded or not displayed.
  EXPECT_EQ(hub->app().com.lblStringSend, kCmdPing);
  find<QPushButton>("cmdDebugCom")->click();
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(find<QLabel>("lblStringSend")->text().toStdString(), kCmdPing);
  EXPECT_EQ(find<QLabel>("lblStringEcho")->text().toStdString(), kCmdPing);
  EXPECT_EQ(find<QLabel>("lblStat")->text().toStdString(), hub->app().com.lblStat);
  EXPECT_NE(find<QLabel>("lblStr1")->text(), "---");
}

TEST_F(ComWindowGui, ChoosingAPortAndSendingEsc) {
  auto* cbo = find<QComboBox>("cboComNumber");
  cbo->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it by hand. Index 2 stands for port 3.
  emit cbo->activated(2);
  EXPECT_EQ(hub->app().s.intCOMport, 3);
  // Ready is set directly to avoid the heater ramp. CommandUpdate then brings the button caption
  // into line with the state, which gives the esc below something to undo.
  hub->app().s.intMeasStat = MeasStat::Ready;
  hub->call(CommandUpdate);
  EXPECT_EQ(find<QPushButton>("cmdMeasStart")->text(), "Measure Curve");
  find<QPushButton>("cmdEsc")->click();
  EXPECT_EQ(hub->app().s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(find<QPushButton>("cmdMeasStart")->text(), "Heater on!");
}

// The whole road on the simulated instrument, through the real windows:
// "Heater on!", then "Measure Curve"; the traffic shows in the window.
TEST_F(ComWindowGui, HeaterOnThenMeasureCurveOnTheSimulator) {
  find<QPushButton>("cmdDebugCom")->click();
  auto* start = find<QPushButton>("cmdMeasStart");
  ASSERT_NE(start, nullptr);
  // A second click while the heater rises skips to full heater, so the test
  // does not wait out the ten-second ramp.
  QString caption;
  // Queued before the click that starts the ramp, because that click returns only once the heating
  // is over. The timer fires from the events processed inside it, which is also why the captured
  // locals are still alive.
  QTimer::singleShot(0, start, [&] {
    EXPECT_EQ(hub->app().s.intMeasStat, MeasStat::Heating);
    start->click();
    caption = start->text();
  });
  start->click();
  // Read inside the ramp, right after the second click and before the first one had returned; the
  // final caption comes only after that.
  EXPECT_EQ(caption, "Heater 100% ...");
  EXPECT_EQ(start->text(), "Measure Curve");
  EXPECT_EQ(window->findChild<QProgressBar*>("ProgressBar1")->value(), 100);
  EXPECT_TRUE(warnings().empty());

  // Starts false, so the test also fails if the timer never fires during the run.
  bool inProgressShown = false;
  QTimer::singleShot(0, start, [&] {
    // The progress label takes the place of the button during a run. isVisibleTo asks about
    // visibility relative to the main window.
    inProgressShown =
        find<QLabel>("lblInProgress")->isVisibleTo(window.get()) && !start->isVisibleTo(window.get());
  });
  start->click();
  EXPECT_TRUE(inProgressShown);
  EXPECT_EQ(start->text(), "Measure Curve");
  EXPECT_FALSE(find<QLabel>("lblInProgress")->isVisibleTo(window.get()));
  EXPECT_TRUE(warnings().empty());
  const auto curves = WalkRegion(hub->app().s.dblMeasMX, kMeasRegion);
  // An assertion that stops the test, because curves[0] is read next.
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].points(), 11);
  // The last command of the run and its echo, and the last reply.
  EXPECT_EQ(find<QLabel>("lblStringSend")->text().toStdString(), kCmdEndOfRun);
  EXPECT_EQ(find<QLabel>("lblStringEcho")->text().toStdString(), kCmdEndOfRun);
  EXPECT_EQ(find<QLabel>("lblStat")->text(), "00");
  EXPECT_NE(find<QLabel>("lblStr1")->text(), "---");
  EXPECT_EQ(find<QLabel>("lblValueVg")->text(), "0");  // the last point: Vg = 0
  // The value is a prefix for two pictures: /tmp/run gives /tmp/run-main.png and /tmp/run-com.png.
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_RUN")) {
    window->grab().save(QString(shot) + "-main.png");
    find<QWidget>("frmCom")->grab().save(QString(shot) + "-com.png");
  }

  // Stopping after the run returns both the caption and the progress bar to where they were before
  // the heater was switched on.
  find<QPushButton>("cmdMeasStop")->click();
  EXPECT_EQ(start->text(), "Heater on!");
  EXPECT_EQ(window->findChild<QProgressBar*>("ProgressBar1")->value(), 0);
}

}  // namespace
}  // namespace kx::ui::test
