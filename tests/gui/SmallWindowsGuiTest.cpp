// The small windows as the program makes them: one each, owned by the
// main window (the quick tests by the hub), shown by their button, unloaded
// and hidden by their close box.

#include <QPointer>
#include <QPushButton>
#include <functional>

#include "gui/GuiFixture.h"
#include "ui/SmallWindows.h"

namespace kx::ui::test {
namespace {

struct SmallWindowCase {
  const char* window;
  const char* button;  // of the main window
  int qtType;          // the quick-test kind chosen before the button, or 0
  bool childOfMain;    // else owned by the hub alone
  std::function<bool(const App&)> loaded;
};

const SmallWindowCase kSmallWindows[] = {
    {"frmCom", "cmdDebugCom", 0, true, [](const App& a) { return a.com.loaded; }},
    {"frmCal", "cmdCalibration", 0, true, [](const App& a) { return a.cal.loaded; }},
    {"frmPin", "cmdPinsOn", 0, true, [](const App& a) { return a.pin.loaded; }},
    {"frmQTtriode", "cmdQT", 1, false, [](const App& a) { return a.qtt.loaded; }},
    {"frmQTpentode", "cmdQT", 2, false, [](const App& a) { return a.qtp.loaded; }},
    {"frmSaveData", "cmdSave", 0, true, [](const App& a) { return a.saveData.loaded; }},
    {"frmSavePlot", "cmdSavePlot", 0, true, [](const App& a) { return a.savePlot.loaded; }},
    {"frmModel", "cmdModel", 0, true, [](const App& a) { return a.model.loaded; }},
};

QWidget* WindowNamed(const char* name, int* count = nullptr) {
  QWidget* found = nullptr;
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) {
      found = w;
      ++n;
    }
  if (count) *count = n;
  return found;
}

class SmallWindowsGui : public GuiFixture {
 protected:
  // A button of the main window itself: the calibration window, one of its
  // children, has a "cmdSave" of its own.
  void click(const char* name) {
    for (QPushButton* b : window->findChildren<QPushButton*>(name))
      if (b->window() == window.get()) {
        b->click();
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << name << " not in the main window";
  }
};

TEST_F(SmallWindowsGui, EachIsMadeOnceHiddenAndOwned) {
  for (const SmallWindowCase& c : kSmallWindows) {
    int count = 0;
    QWidget* w = WindowNamed(c.window, &count);
    EXPECT_EQ(count, 1) << c.window;
    ASSERT_NE(w, nullptr) << c.window;
    EXPECT_TRUE(w->isWindow()) << c.window;
    EXPECT_EQ(w->parentWidget(), c.childOfMain ? window.get() : nullptr) << c.window;
    EXPECT_FALSE(w->isVisible()) << c.window;  // nothing shown before its button
  }
}

TEST_F(SmallWindowsGui, DeletedWithTheMainWindowOrTheHub) {
  std::vector<QPointer<QWidget>> windows;
  for (const SmallWindowCase& c : kSmallWindows) windows.emplace_back(WindowNamed(c.window));
  window.reset();
  for (std::size_t i = 0; i < windows.size(); ++i)
    EXPECT_EQ(windows[i].isNull(), kSmallWindows[i].childOfMain) << kSmallWindows[i].window;
  hub.reset();
  for (std::size_t i = 0; i < windows.size(); ++i)
    EXPECT_TRUE(windows[i].isNull()) << kSmallWindows[i].window;
}

TEST_F(SmallWindowsGui, ButtonShowsCloseBoxUnloadsAndHides) {
  for (const SmallWindowCase& c : kSmallWindows) {
    if (c.qtType != 0) hub->app().s.intQTtype = static_cast<int16>(c.qtType);
    click(c.button);
    QWidget* w = WindowNamed(c.window);
    ASSERT_NE(w, nullptr) << c.window;
    EXPECT_TRUE(c.loaded(hub->app())) << c.window;
    EXPECT_TRUE(w->isVisible()) << c.window;
    EXPECT_TRUE(w->close()) << c.window;
    QApplication::processEvents();
    EXPECT_FALSE(c.loaded(hub->app())) << c.window;
    EXPECT_FALSE(w->isVisible()) << c.window;
    // Shown again by its button, as the same widget.
    click(c.button);
    EXPECT_EQ(WindowNamed(c.window), w) << c.window;
    EXPECT_TRUE(w->isVisible()) << c.window;
    EXPECT_TRUE(c.loaded(hub->app())) << c.window;
  }
}

// Without a main window to own them the hub deletes them all when it goes,
// while the models they show still exist.
TEST(SmallWindowsWithoutMainWindow, DeletedWithTheHub) {
  Options o;
  o.simulate = true;
  auto hub = std::make_unique<UiHub>(o);
  CreateSmallWindows(*hub);
  std::vector<QPointer<QWidget>> windows;
  for (const SmallWindowCase& c : kSmallWindows) {
    QWidget* w = WindowNamed(c.window);
    ASSERT_NE(w, nullptr) << c.window;
    EXPECT_EQ(w->parentWidget(), nullptr) << c.window;
    windows.emplace_back(w);
  }
  hub.reset();
  for (std::size_t i = 0; i < windows.size(); ++i)
    EXPECT_TRUE(windows[i].isNull()) << kSmallWindows[i].window;
}

}  // namespace
}  // namespace kx::ui::test
