// Message boxes and file dialogs above the communications window, which
// otherwise stays above every other window of the program.

#include <QDialog>
#include <QTimer>
#include <functional>

#include "gui/GuiFixture.h"
#include "instrument/ComWindowEvents.h"

namespace kx::ui::test {
namespace {

// The scripted answers through start-up; then, while `real` is set, Qt's
// own boxes over the windows, as the program shows them.
class DialogLayerGui : public GuiFixture {
 protected:
  // The fixture hands the program one Dialogs address during SetUp, and it stays the same for the
  // whole test. Changing from scripted answers to Qt's boxes therefore has to happen behind that
  // address, which is what this forwarder does.
  class Switch : public Dialogs {
   public:
    explicit Switch(DialogLayerGui& f) : f_(f) {}
    // Chosen anew on each call, so a change of `real` applies from the next box on. The cast gives
    // both arms of the conditional a common type.
    Dialogs& now() { return f_.real ? static_cast<Dialogs&>(f_.qt_) : f_.hook; }
    void warning(const std::string& t) override { now().warning(t); }
    bool question(const std::string& t) override { return now().question(t); }
    void message(const std::string& t) override { now().message(t); }
    std::string saveFileName(const std::string& f) override { return now().saveFileName(f); }
    std::string openFileName(const std::string& f) override { return now().openFileName(f); }
    // The index is passed on by reference, so a change made by the chosen target reaches the
    // caller.
    std::string saveFileNameWithFilter(const std::string& f, int& i) override {
      return now().saveFileNameWithFilter(f, i);
    }

   private:
    DialogLayerGui& f_;
  };
  class Owner : public platform::DialogOwner {
   public:
    explicit Owner(DialogLayerGui& f) : f_(f) {}
    void beforeDialog() override {}  // the hub has brought the windows up already
    // Asked for at each call, since the hub does not exist yet when this object is constructed.
    QWidget* dialogParent() const override { return f_.hub->dialogParent(); }

   private:
    DialogLayerGui& f_;
  };
  Dialogs& dialogs() override { return switch_; }
  // Must stay false through SetUp: a real box there would wait for an answer that nobody gives.
  bool real = false;

 private:
  // The order of these members matters: qt_ is built from owner_, so owner_ comes first. The first
  // two only store the reference to the fixture, which is still under construction here.
  Switch switch_{*this};
  Owner owner_{*this};
  platform::QtDialogs qt_{owner_};
};

// What the poll saw while a dialog was up. The defaults are failing values: true for comOnTop and
// -1 for the count cannot pass the checks unless the poll has overwritten them.
struct SeenWhileOpen {
  bool dialogShown = false;
  bool dialogModal = false;
  QWidget* dialogParent = nullptr;
  bool comVisible = false;
  bool comOnTop = true;
  int otherWindowsOnTop = -1;
};

TEST_F(DialogLayerGui, NoDialogIsCoveredByTheCommunicationsWindow) {
  struct Case {
    const char* name;
    std::function<void(App&)> open;
  };
  const Case cases[] = {
      {"warning", [](App& a) { a.dlg.warning("A warning"); }},
      {"question", [](App& a) { (void)a.dlg.question("A question?"); }},
      {"message", [](App& a) { a.dlg.message("A message"); }},
      {"save dialog", [](App& a) { (void)a.dlg.saveFileName("Kathrix datafile (*.kxd)|*.kxd"); }},
      {"open dialog", [](App& a) { (void)a.dlg.openFileName("Kathrix setup-file (*.kxs)|*.kxs"); }},
  };
  hub->call(cmdDebugCom_Click);
  QWidget* com = find<QWidget>("frmCom");
  ASSERT_NE(com, nullptr);
  ASSERT_TRUE(com->isVisible());
  ASSERT_TRUE(com->windowFlags() & Qt::WindowStaysOnTopHint);
  // Changing the flags of a window makes Qt hide it, and showing it again may move it, so the
  // place is compared after each dialog.
  const QRect comPlace = com->geometry();
  real = true;  // Qt's dialogs from here on
  for (const Case& c : cases) {
    SeenWhileOpen seen;
    // Opening a dialog blocks until it is closed, so the readings are taken by a timer that runs
    // in the dialog's own event loop. It repeats because the dialog may not be up at the first
    // tick.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return;
      poll.stop();
      seen.dialogShown = true;
      seen.dialogModal = dialog->isModal();
      seen.dialogParent = dialog->parentWidget();
      seen.comVisible = com->isVisible();
      seen.comOnTop = com->windowFlags() & Qt::WindowStaysOnTopHint;
      seen.otherWindowsOnTop = 0;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != dialog && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
          ++seen.otherWindowsOnTop;
      // Comes after all readings, since it closes the dialog and lets the blocked call return.
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
    poll.start();
    c.open(hub->app());
    // Covers the case where no dialog was ever seen and the timer is still running.
    poll.stop();
    ASSERT_TRUE(seen.dialogShown) << c.name;
    EXPECT_TRUE(seen.dialogModal) << c.name;
    EXPECT_EQ(seen.dialogParent, window.get()) << c.name;
    EXPECT_TRUE(seen.comVisible) << c.name << ": the traffic stays in view";
    EXPECT_FALSE(seen.comOnTop) << c.name;
    EXPECT_EQ(seen.otherWindowsOnTop, 0) << c.name;
    // Closed: the communications window is on top again, where it was.
    EXPECT_TRUE(com->isVisible()) << c.name;
    EXPECT_TRUE(com->windowFlags() & Qt::WindowStaysOnTopHint) << c.name;
    EXPECT_EQ(com->geometry(), comPlace) << c.name;
    // Left set, this attribute would keep the window from being activated when it is shown later.
    EXPECT_FALSE(com->testAttribute(Qt::WA_ShowWithoutActivating)) << c.name;
  }
  // Back to scripted answers before teardown, so that a box raised there does not block.
  real = false;
}

// A hidden communications window stays hidden through a dialog.
TEST_F(DialogLayerGui, AHiddenCommunicationsWindowIsNotShownByADialog) {
  QWidget* com = find<QWidget>("frmCom");
  ASSERT_NE(com, nullptr);
  ASSERT_FALSE(com->isVisible());
  real = true;
  // Starts true, so the check fails if the timer below never reads the real value.
  bool comShown = true;
  QTimer::singleShot(0, [&] {
    comShown = com->isVisible();
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  hub->app().dlg.warning("A warning");
  real = false;
  EXPECT_FALSE(comShown);
  EXPECT_FALSE(com->isVisible());
  EXPECT_TRUE(com->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace kx::ui::test
