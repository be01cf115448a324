/*
 * Drives the pinning window: its layout, and how its thirteen lists and the pin array in the state
 * follow each other. A choice in the open window is written to the state, and opening the window
 * again fills the lists from there. The tests therefore open the window first, make choices
 * through the lists, and check both sides.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

// The helpers find the controls by name on every call, and also while the window is closed,
// because closing only hides it.
class PinWindowGui : public GuiFixture {
 protected:
  QWidget* openPins() {
    find<QPushButton>("cmdPinsOn")->click();
    QApplication::processEvents();
    return find<QWidget>("frmPin");
  }
  // Other windows have controls of the same names (Frame1, Label1): look
  // inside the pinning window only.
  template <typename T>
  T* inPins(const QString& name) {
    QWidget* w = find<QWidget>("frmPin");
    return w ? w->findChild<T*>(name) : nullptr;
  }
  QComboBox* pin(int i) { return inPins<QComboBox>(QString("cboPin%1").arg(i)); }
  // Chooses an entry as a user does: the selection changes, then the Click.
  void choose(int element, int entry) {
    QComboBox* box = pin(element);
    box->setCurrentIndex(entry);
    // Setting the index alone does not emit activated, so the signal is sent by hand after it.
    emit box->activated(entry);
    QApplication::processEvents();
  }
};

TEST_F(PinWindowGui, LayoutCaptionsAndLists) {
  QWidget* w = openPins();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Tube Pinning");
  auto* frame = inPins<QGroupBox>("Frame1");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), "Socket");
  auto* label1 = inPins<QLabel>("Label1");
  ASSERT_NE(label1, nullptr);
  EXPECT_TRUE(label1->text().isEmpty());
  // Lists 0 to 12: number 0 is the one labelled TOP, the others carry their own number as label.
  for (int i = 0; i < 13; ++i) {
    QComboBox* box = pin(i);
    ASSERT_NE(box, nullptr) << i;
    EXPECT_EQ(box->property("index").toInt(), i);
    // Asserted first, because the checks below read entries up to number 14.
    ASSERT_EQ(box->count(), 15) << i;
    EXPECT_EQ(box->itemText(0), "");
    EXPECT_EQ(box->itemText(1), "anode");
    EXPECT_EQ(box->itemText(14), "n.c.");
    EXPECT_EQ(box->currentIndex(), 0) << i;
    auto* label = inPins<QLabel>(QString("Label2_%1").arg(i));
    ASSERT_NE(label, nullptr) << i;
    EXPECT_EQ(label->text(), i == 0 ? QString("TOP") : QString::number(i));
  }
  auto* clear = inPins<QPushButton>("cmdPinsClear");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), "Clear");
  if (const char* shot = std::getenv("KATHRIX_PIN_SCREENSHOT")) w->grab().save(shot);
}

TEST_F(PinWindowGui, AnodeForPin3SurvivesCloseAndReopen) {
  QWidget* w = openPins();
  ASSERT_NE(w, nullptr);
  choose(3, 1);
  EXPECT_EQ(hub->app().s.intPins[3], 1);
  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(hub->app().s.blnPinsForm);
  EXPECT_FALSE(w->isVisible());
  choose(3, 0);  // a hidden window's list is not the record
  EXPECT_EQ(hub->app().s.intPins[3], 1);
  // The list was left at entry 0 while hidden, so "anode" below can only come from the state, read
  // again on opening.
  w = openPins();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(hub->app().s.blnPinsForm);
  EXPECT_EQ(pin(3)->currentText(), "anode");
  EXPECT_EQ(pin(2)->currentIndex(), 0);
}

TEST_F(PinWindowGui, ClearBlanksEveryListAndKeepsHiddenEntries) {
  // Element 13 has no list in the window, so Clear must leave its 9 alone.
  hub->app().s.intPins[13] = 9;
  openPins();
  // The first and the last list are set, the latter to the last entry, so a loop that stops short
  // at either end would show.
  choose(0, 2);
  choose(12, 14);
  inPins<QPushButton>("cmdPinsClear")->click();
  QApplication::processEvents();
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(pin(i)->currentIndex(), 0) << i;
    EXPECT_EQ(hub->app().s.intPins[i], 0) << i;
  }
  EXPECT_EQ(hub->app().s.intPins[13], 9);
}

}  // namespace
}  // namespace kx::ui::test
