/*
 * Tests how typed values are checked in the setup fields, and how the calibration window turns
 * slider positions into factors. The setup tests finish an entry with Enter or by leaving the
 * field, then compare the warnings, the corrected text and the values in the model. The
 * calibration tests follow a slider move into the model, the label and the saved file. Warnings
 * pile up in hook.shown, so a test that looks at a single step clears it first.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <functional>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

class SetupFieldGui : public GuiFixture {
 protected:
  QString field(const char* name) { return find<QLineEdit>(name)->text(); }
  // Types into a field and then leaves it for another one.
  void typeAndLeave(const char* name, const QString& text) {
    auto* e = find<QLineEdit>(name);
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    // Selecting and deleting the old text first makes the typed text replace it instead of being
    // added to it.
    e->selectAll();
    e->del();
    for (QChar c : text) {
      // QLineEdit inserts the text carried by the event, so the key code can stay 0. No Enter is
      // sent, which leaves the loss of focus as the only thing that can start the check.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(e, &press);
    }
    // Sent straight to the field, so the test does not depend on the window being active. The
    // reason matters: QLineEdit does not finish editing when focus is lost to a popup or a window
    // change.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
    QApplication::processEvents();
  }
  void chooseType(int index) {
    auto* c = find<QComboBox>("cboMeasType");
    c->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so it
    // is emitted by hand, after the index is in place.
    emit c->activated(index);
    QApplication::processEvents();
  }
};

TEST_F(SetupFieldGui, BadValueIsReportedAndCorrectedOnEnter) {
  // The cases run in order on one window and the model carries over from one to the next. A
  // correction is not always the nearest limit: -60 becomes the limit -50, but 101 intervals
  // become 10. In the list "50 abc 500 150" only the bad entries are dropped, with one warning for
  // each kind.
  struct Case {
    const char* field;
    const char* typed;
    std::vector<std::string> warnings;
    const char* shown;
  } cases[] = {
      {"txtMeasStart", "-60", {"Var1 Start value has to be larger than -50"}, "-50"},
      {"txtMeasNintv", "101", {"The number of intervals in Var1 has to be smaller than 100"}, "10"},
      {"txtConst1", "abc", {"Vs: \"abc\" is not a number; the value 200 is kept"}, "200"},
      {"txtVar2",
       "50 abc 500 150",
       {"Stepping var contains non-numeric values", "Stepping var has to be smaller than 300"},
       "50 150"},
      {"txtMeasNintv", "07", {}, "07"},  // valid: left as typed
  };
  for (const Case& c : cases) {
    // Keeps the warnings of earlier cases out of this comparison.
    hook.shown.clear();
    typeAndEnter(c.field, c.typed);
    EXPECT_EQ(warnings(), c.warnings) << c.field << " " << c.typed;
    EXPECT_EQ(field(c.field), c.shown) << c.field << " " << c.typed;
  }
  // Left by the last two cases: 50 and 150 survive as two steps, and "07" counts as 7 although the
  // field keeps the zero.
  EXPECT_EQ(hub->app().s.intVar2Count, 2);
  EXPECT_EQ(hub->app().s.intVar1Nintv, 7);
}

TEST_F(SetupFieldGui, LeavingAFieldChecksItToo) {
  typeAndLeave("txtDelay", "301");
  EXPECT_EQ(warnings(), std::vector<std::string>{"Delay has to be less than 300"});
  // The value above the limit is set to the limit, 300, in the field and in the model alike.
  EXPECT_EQ(field("txtDelay"), "300");
  EXPECT_EQ(hub->app().s.dblDelay, 300);
}

// A field shows the model after every sync, whatever changed in between: the
// model, or the field's text behind the model's back.
TEST_F(SetupFieldGui, EverySyncShowsTheModelText) {
  auto* e = find<QLineEdit>("txtDelay");
  ASSERT_NE(e, nullptr);
  std::string& model = hub->app().s.txtDelay;
  // The order of the rows matters, as each starts from the state the last one left. In the third
  // row the model is still "25" from the row before, so a sync that looked only for changes in the
  // model would leave "999" in the field.
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* shown;
  } cases[] = {
      {"nothing", [] {}, "1"},
      {"the model", [&] { model = "25"; }, "25"},
      {"the field", [&] { e->setText("999"); }, "25"},
      {"the field emptied", [&] { e->clear(); }, "25"},
      {"the model, back to a text shown before", [&] { model = "1"; }, "1"},
      {"the field, to the model's next text", [&] { e->setText("7"); }, "1"},
  };
  // Gives the field and the model a known common start for the row that changes nothing.
  model = "1";
  hub->syncAll();
  for (const Case& c : cases) {
    c.change();
    hub->syncAll();
    EXPECT_EQ(e->text().toStdString(), c.shown) << c.what;
  }
}

TEST_F(SetupFieldGui, ChoosingATypeShowsItsDefaults) {
  // Moves the field away from its old value, so the "2" expected below must come from the chosen
  // type.
  typeAndEnter("txtMeasStart", "-5");
  chooseType(2);
  EXPECT_EQ(field("txtMeasStart"), "2");
  EXPECT_EQ(field("txtMeasStop"), "200");
  EXPECT_EQ(field("txtMeasNintv"), "30");
  EXPECT_EQ(field("txtVar2"), "-1");
  EXPECT_EQ(field("txtConst1"), "200");
  EXPECT_EQ(field("txtConst2"), "6.3");
  EXPECT_EQ(field("txtDelay"), "0");
  EXPECT_FALSE(find<QCheckBox>("chkMeasLog")->isChecked());
  EXPECT_EQ(find<QLabel>("lblNameVar1")->text(), "Va");
  EXPECT_EQ(field("txtNameVar1"), "  Va");
  EXPECT_TRUE(find<QLineEdit>("txtConst2")->isVisible());
  chooseType(4);
  EXPECT_FALSE(find<QLineEdit>("txtConst2")->isVisible());
  EXPECT_FALSE(find<QLabel>("lblNameConst2")->isVisible());
  // Hidden, constant 2 is not checked.
  find<QLineEdit>("txtConst2")->setText("999");
  // The bad text goes into both the field and the model, so a sync cannot remove it before the
  // check. Entering constant 1 then has to pass without a warning about constant 2.
  hub->app().s.txtConst2 = "999";
  hook.shown.clear();
  typeAndEnter("txtConst1", "6");
  EXPECT_TRUE(warnings().empty());
}

TEST_F(SetupFieldGui, HeaterSourceRefusedWhileTheHeaterIsOn) {
  // Sets the status directly in the model, so the refusal can be tested without starting a heater.
  hub->app().s.intMeasStat = MeasStat::Ready;
  auto* box = find<QCheckBox>("chkExtVheat");
  box->click();
  QApplication::processEvents();
  EXPECT_EQ(warnings(), std::vector<std::string>{"switch of heater first!"});
  // The click itself ticks the box, so an empty box here means the refusal took the tick back.
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(find<QLineEdit>("txtVheat")->isVisible());
}

// ---- the calibration window -------------------------------------------------

class CalWindowGui : public GuiFixture {
 protected:
  QWidget* openCal() {
    find<QPushButton>("cmdCalibration")->click();
    QApplication::processEvents();
    return find<QWidget>("frmCal");
  }
  // Looks below the calibration window because the main window also has a button named cmdSave.
  // The window must exist, as the lookup result is used unchecked.
  template <typename T>
  T* inCal(const QString& name) {
    return find<QWidget>("frmCal")->findChild<T*>(name);
  }
};

TEST_F(CalWindowGui, LayoutSlidersAndLabels) {
  ASSERT_NE(find<QWidget>("frmCal"), nullptr);
  EXPECT_FALSE(find<QWidget>("frmCal")->isVisible());
  QWidget* w = openCal();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Calibration");
  auto* frame = inCal<QGroupBox>("frmCalibration");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), "Calibration");
  const char* names[] = {"Va Gain",    "Vs Gain", "Ia Gain",  "Is Gain",  "Vsupp",
                         "Vgrid Gain", "Vsat",    "not used", "not used", "not used"};
  // Control names count from 1 to 10 but the caption array from 0, hence n - 1. Slider positions
  // are the factor times 1000: 900 to 1100 stands for 0.9 to 1.1, and 1000 is shown as "1".
  for (int n = 1; n <= 10; ++n) {
    auto* s = inCal<QSlider>(QString("slrCalVal%1").arg(n));
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s->orientation(), Qt::Horizontal);
    EXPECT_EQ(s->minimum(), 900);
    EXPECT_EQ(s->maximum(), 1100);
    EXPECT_EQ(s->singleStep(), 1);
    EXPECT_EQ(s->pageStep(), 5);
    EXPECT_EQ(s->value(), 1000);
    auto* name = inCal<QLabel>(QString("lblCalVar%1").arg(n));
    ASSERT_NE(name, nullptr) << n;
    EXPECT_EQ(name->text(), names[n - 1]);
    auto* value = inCal<QLabel>(QString("lblCalVal%1").arg(n));
    ASSERT_NE(value, nullptr) << n;
    EXPECT_EQ(value->text(), "1");
  }
  auto* save = inCal<QPushButton>("cmdSave");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text(), "Save to Calibration File");
  // For looking at the layout: KATHRIX_SCREENSHOT_CAL=/tmp/cal.png
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_CAL")) w->grab().save(shot);
}

TEST_F(CalWindowGui, SliderSetsTheFactorAndSaveWritesIt) {
  openCal();
  auto* s3 = inCal<QSlider>("slrCalVal3");
  s3->setValue(1012);
  QApplication::processEvents();
  // An exact comparison: 1012 divided by 1000 rounds to the same double as the literal 1.012,
  // which multiplying by 0.001 need not do.
  EXPECT_EQ(hub->app().s.dblCalVar[3], 1.012);
  EXPECT_EQ(inCal<QLabel>("lblCalVal3")->text(), "1.012");
  // One page step is 5 positions, so 1012 goes to 1007 and the factor to 1.007.
  s3->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(hub->app().s.dblCalVar[3], 1.007);

  hub->app().s.intCOMport = 4;
  inCal<QPushButton>("cmdSave")->click();
  QApplication::processEvents();
  QFile f("Kathrix_3d10.cal");  // in the fixture's current directory
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Guards the access to lines[10]. The file has one line per factor, so factor 3 is at index 2,
  // written as the slider position 1007 and not as 1.007; the port follows the ten factors.
  // Splitting at \n leaves the \r on each line.
  ASSERT_GE(lines.size(), 11);
  EXPECT_EQ(lines[2], " 1007 'Ia Gain\r");
  EXPECT_EQ(lines[10], " 4 'COM port number\r");
}

TEST_F(CalWindowGui, CloseBoxUnloadsAndReopeningShowsTheFactors) {
  QWidget* w = openCal();
  inCal<QSlider>("slrCalVal1")->setValue(950);
  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(hub->app().cal.loaded);
  EXPECT_FALSE(w->isVisible());
  openCal();
  EXPECT_TRUE(find<QWidget>("frmCal")->isVisible());
  // Unlike the choices in the save windows, the factor outlives the closing: it is kept with the
  // settings in the model, and reopening sets the slider and label from it.
  EXPECT_EQ(inCal<QSlider>("slrCalVal1")->value(), 950);
  EXPECT_EQ(inCal<QLabel>("lblCalVal1")->text(), "0.95");
}

}  // namespace
}  // namespace kx::ui::test
