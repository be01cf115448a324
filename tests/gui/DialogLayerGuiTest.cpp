// Message boxes and file dialogs above the communications window, which
// otherwise stays above every other window of the program.

#include <QDialog>
#include <QTimer>
#include <functional>

#include "gui/GuiFixture.h"
#include "instrument/ComWindowEvents.h"

namespace kx::ui::test {
namespace {

using DialogLayerGui = GuiFixture;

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
  const QRect comPlace = com->geometry();
  platform::QtDialogs::installTestHook(nullptr);  // real dialogs from here on
  for (const Case& c : cases) {
    SeenWhileOpen seen;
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
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
    poll.start();
    c.open(hub->app());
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
    EXPECT_FALSE(com->testAttribute(Qt::WA_ShowWithoutActivating)) << c.name;
  }
  platform::QtDialogs::installTestHook(&hook);
}

// A hidden communications window stays hidden through a dialog.
TEST_F(DialogLayerGui, AHiddenCommunicationsWindowIsNotShownByADialog) {
  QWidget* com = find<QWidget>("frmCom");
  ASSERT_NE(com, nullptr);
  ASSERT_FALSE(com->isVisible());
  platform::QtDialogs::installTestHook(nullptr);
  bool comShown = true;
  QTimer::singleShot(0, [&] {
    comShown = com->isVisible();
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  hub->app().dlg.warning("A warning");
  platform::QtDialogs::installTestHook(&hook);
  EXPECT_FALSE(comShown);
  EXPECT_FALSE(com->isVisible());
  EXPECT_TRUE(com->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace kx::ui::test
