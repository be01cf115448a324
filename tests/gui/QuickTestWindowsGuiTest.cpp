// The two quick-test windows driven by object name, as a user would.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

using QuickTestGui = GuiFixture;

// Hidden windows are searched too, so a window that has been created but not yet shown, or has
// been closed without being destroyed, is still found. Gives null when no top-level widget has the
// name.
QWidget* TopLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}

// Collects the labels at every depth below the window, so captions can be checked without knowing
// the object names of their labels.
QStringList LabelTexts(QWidget* w) {
  QStringList t;
  for (auto* l : w->findChildren<QLabel*>()) t << l->text();
  return t;
}

// The window is passed in because both quick-test windows hold controls of the same name, such as
// chkTriode and cmdTest's neighbour chkPentode. A null window gives null, so a caller needs only
// one check.
template <typename T>
T* In(QWidget* top, const char* name) {
  return top ? top->findChild<T*>(name) : nullptr;
}

// A null button fails the test here but ends only this helper, so callers that depend on the click
// check its effect themselves. Pending events are handled before returning, so windows have been
// shown or hidden by then.
void Click(QAbstractButton* b) {
  ASSERT_NE(b, nullptr);
  b->click();
  QApplication::processEvents();
}

TEST_F(QuickTestGui, TriodeWindowHasEveryControlAndCaption) {
  Click(find<QPushButton>("cmdQT"));
  QWidget* w = TopLevel("frmQTtriode");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Quick Test triode");
  QStringList frames;
  for (auto* g : w->findChildren<QGroupBox*>()) frames << g->title();
  // The window's own three, and the box of tubes graded one after another.
  EXPECT_EQ(frames, (QStringList{"Settings", "Derivatives", "Currents", "Box of tubes"}));

  // The two arrays run in parallel: fields[i] must show shown[i], so an entry added to one needs
  // its partner at the same index and a new loop bound.
  const char* fields[] = {"txtVa1", "txtVa1Proc", "txtVa1Step", "txtVa2",    "txtVa2Proc", "txtVa2Step",
                          "txtVg",  "txtVgProc",  "txtVgStep",  "txtIa1Nom", "txtIa2Nom"};
  const char* shown[] = {"250", "10", "25", "250", "10", "25", "-10", "10", "1", "1", "1"};
  for (int i = 0; i < 11; ++i) {
    auto* e = In<QLineEdit>(w, fields[i]);
    ASSERT_NE(e, nullptr) << fields[i];
    EXPECT_EQ(e->text(), shown[i]) << fields[i];
  }
  // Result labels hold this placeholder until a test has given them a value.
  for (const char* n : {"lblVa1Ia1", "lblIa1Vg", "lblMu1", "lblVa2Ia2", "lblIa2Vg", "lblMu2", "lblIa1",
                        "lblVa1", "lblIa2", "lblVa2", "lblIa1Proc", "lblIa2Proc"}) {
    auto* l = In<QLabel>(w, n);
    ASSERT_NE(l, nullptr) << n;
    EXPECT_EQ(l->text(), "- - -") << n;
  }
  EXPECT_EQ(In<QLabel>(w, "lblVa1Ia1ohm")->text(), "ohm");
  EXPECT_EQ(In<QLabel>(w, "lblIa1VgmA")->text(), "mA/V");
  EXPECT_EQ(In<QLabel>(w, "lblVa2Ia2ohm")->text(), "ohm");
  EXPECT_EQ(In<QLabel>(w, "lblIa2VgmA")->text(), "mA/V");
  EXPECT_TRUE(In<QLabel>(w, "lblIa1Proc")->font().bold());
  EXPECT_TRUE(In<QLabel>(w, "lblIa2Proc")->font().bold());
  EXPECT_EQ(In<QPushButton>(w, "cmdTest")->text(), "Test");
  EXPECT_TRUE(In<QCheckBox>(w, "chkTriode")->isChecked());
  EXPECT_FALSE(In<QCheckBox>(w, "chkPentode")->isChecked());
  for (const char* n : {"ProgressBar1", "ProgressBar2"}) {
    auto* p = In<QProgressBar>(w, n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(p->minimum(), 0);
    EXPECT_EQ(p->maximum(), 100);
  }
  // The scale is looked up as a plain QWidget, and its marks are read from a property instead of
  // from label texts.
  auto* scale = In<QWidget>(w, "lblScale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->property("marks").toStringList(),
            (QStringList{"0", "0.25", "0.5", "0.75", "1.0", "1.25", "1.5"}));
  const QStringList texts = LabelTexts(w);
  // This asks only that each caption occurs somewhere in the window; captions that occur twice or
  // in another order pass.
  for (const char* c :
       {"center", "stepping", "Va1",  "Va2",  "Vg",  "V",       "%",       "section 1", "section 2", "Ra1=",
        "gm1=",   "mu1",      "Ra2=", "gm2=", "mu2", "dVa1",    "dIa1",    "dVg",       "dVa2",      "dIa2",
        "I (mA)", "V (V)",    "A1",   "A2",   "@",   "Ia1 nom", "Ia2 nom", "mA"})
    EXPECT_TRUE(texts.contains(c)) << c;
  // For looking at the layout: KATHRIX_SCREENSHOT_QTT=/tmp/qtt.png (and _QTP)
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_QTT")) w->grab().save(shot);
}

TEST_F(QuickTestGui, PentodeWindowHasEveryControlAndCaption) {
  // The type is set before the click, because the same main window button opens either window and
  // goes by this value.
  hub->app().s.intQTtype = 2;
  Click(find<QPushButton>("cmdQT"));
  QWidget* w = TopLevel("frmQTpentode");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Quick Test pentode");
  QStringList frames;
  for (auto* g : w->findChildren<QGroupBox*>()) frames << g->title();
  // The window's own three, and the box of tubes graded one after another.
  EXPECT_EQ(frames, (QStringList{"Settings", "Derivatives", "Currents", "Box of tubes"}));
  for (const char* n : {"txtVa", "txtVaProc", "txtVaStep", "txtVs", "txtVsProc", "txtVsStep", "txtVg",
                        "txtVgProc", "txtVgStep", "txtIaNom"})
    EXPECT_NE(In<QLineEdit>(w, n), nullptr) << n;
  // A label that is not found yields "missing", so the check fails with its name instead of
  // dereferencing null, and the loop goes on to the rest.
  for (const char* n : {"lblVaIa", "lblIaVs", "lblIaVg", "lblIsVa", "lblVsIs", "lblIsVg", "lblMu", "lblIa",
                        "lblVa", "lblIs", "lblVs", "lblIaProc"})
    EXPECT_EQ(In<QLabel>(w, n) ? In<QLabel>(w, n)->text() : "missing", "- - -") << n;
  for (auto [n, unit] :
       {std::pair{"lblVaIaohm", "ohm"}, std::pair{"lblIaVsmA", "mA/V"}, std::pair{"lblIaVgmA", "mA/V"},
        std::pair{"lblIsVamA", "mA/V"}, std::pair{"lblVsIsohm", "ohm"}, std::pair{"lblIsVgmA", "mA/V"}})
    EXPECT_EQ(In<QLabel>(w, n) ? In<QLabel>(w, n)->text() : "missing", unit) << n;
  EXPECT_TRUE(In<QLabel>(w, "lblIaProc")->font().bold());
  EXPECT_FALSE(In<QCheckBox>(w, "chkTriode")->isChecked());
  EXPECT_TRUE(In<QCheckBox>(w, "chkPentode")->isChecked());
  EXPECT_NE(In<QProgressBar>(w, "ProgressBar1"), nullptr);
  // Unlike the triode window with its two sections, this one has a single bar, so the lookup must
  // give null.
  EXPECT_EQ(In<QProgressBar>(w, "ProgressBar2"), nullptr);
  const QStringList texts = LabelTexts(w);
  for (const char* c : {"Va",  "Vs",  "Vg",         "Ia",      "Is",    "Ra=", "gm=", "dVa", "dIa",    "dVs",
                        "dIs", "dVg", "mu = Ra*gm", "I  (mA)", "V (V)", "A",   "S",   "@",   "Ia nom", "mA"})
    EXPECT_TRUE(texts.contains(c)) << c;
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_QTP")) w->grab().save(shot);
}

TEST_F(QuickTestGui, EnterChecksTheFieldAndShowsTheCorrection) {
  Click(find<QPushButton>("cmdQT"));
  typeAndEnter("txtVa1", "290");
  // The centre value stays and the percentage gives way. At the default 10 % the sweep would reach
  // 290 x 1.10 = 319 V. The expected 3.44 agrees with a ceiling of 300 V: 10 / 290 is 3.448 %, cut
  // off and not rounded up, since 3.45 % would give 300.005 V.
  EXPECT_EQ(find<QLineEdit>("txtVa1Proc")->text(), "3.44");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "Some values have been adjusted to accomodate maximum bias ranges");
  EXPECT_EQ(hub->app().s.dblQTTVa1, 290);
}

TEST_F(QuickTestGui, SwitchBoxesMoveBetweenTheWindows) {
  Click(find<QPushButton>("cmdQT"));
  QWidget* triode = TopLevel("frmQTtriode");
  // The pentode window is found here although it has not been shown yet; opening the quick test
  // creates both.
  QWidget* pentode = TopLevel("frmQTpentode");
  ASSERT_NE(triode, nullptr);
  ASSERT_NE(pentode, nullptr);
  Click(In<QCheckBox>(triode, "chkPentode"));
  EXPECT_FALSE(triode->isVisible());
  EXPECT_TRUE(pentode->isVisible());
  // The box just clicked is unchecked again in the window being left, so that window shows its own
  // type when it comes back and the box can be ticked anew.
  EXPECT_FALSE(In<QCheckBox>(triode, "chkPentode")->isChecked());
  EXPECT_EQ(hub->app().s.intQTtype, 2);
  Click(In<QCheckBox>(pentode, "chkTriode"));
  EXPECT_TRUE(triode->isVisible());
  EXPECT_FALSE(pentode->isVisible());
  EXPECT_EQ(hub->app().s.intQTtype, 1);
}

TEST_F(QuickTestGui, TestWithHeaterOffWarnsAndCloseBoxStartsAfresh) {
  Click(find<QPushButton>("cmdQT"));
  QWidget* w = TopLevel("frmQTtriode");
  ASSERT_NE(w, nullptr);
  Click(In<QPushButton>(w, "cmdTest"));
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "Quicktest only possible when heater is on");
  // The caption is unchanged, so the refused test has not left the button in another state.
  EXPECT_EQ(In<QPushButton>(w, "cmdTest")->text(), "Test");

  // A result is planted in the state and copied to the widgets by syncAll, so that there is
  // something for the reopened window to have cleared.
  hub->app().qtt.lblMu1 = "88";
  hub->syncAll();
  EXPECT_EQ(In<QLabel>(w, "lblMu1")->text(), "88");
  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  // Closing hides the window and also marks its state as unloaded, which goes further than the
  // hiding done by the switch boxes.
  EXPECT_FALSE(hub->app().qtt.loaded);
  Click(find<QPushButton>("cmdQT"));
  // The same pointer is used after the close: the widget is kept and shown again, while its
  // contents start from the placeholder.
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(In<QLabel>(w, "lblMu1")->text(), "- - -");
}

}  // namespace
}  // namespace kx::ui::test
