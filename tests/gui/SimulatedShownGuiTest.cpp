// Whether the program drives a real instrument or the simulated one is told
// in the main window's title and in the communications window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "program/Startup.h"
#include "ui/MainWindow.h"
#include "ui/QtPlatform.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace kx::ui::test {
namespace {

struct TitleCase {
  const char* name;
  bool simulate;
  const char* tube;
  const char* mainTitle;
  const char* comTitle;
};

TEST(SimulatedShown, TitlesAndTheCommunicationsWindowSayWhatIsOnTheLine) {
  const TitleCase cases[] = {
      {"RealPort", false, "12AX7", "Kathrix (V3.10)", "Communications"},
      {"DefaultTube", true, "12AX7", "Kathrix (V3.10) - simulated 12AX7", "Communications - simulated 12AX7"},
      {"TubeNamedInSmallLetters", true, "el34", "Kathrix (V3.10) - simulated EL34",
       "Communications - simulated EL34"},
      // An unknown name runs the default tube, and says that one.
      {"UnknownTube", true, "6V6", "Kathrix (V3.10) - simulated 12AX7", "Communications - simulated 12AX7"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  QtDialogs::TestHook hook;
  QtDialogs::installTestHook(&hook);
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.simulate = c.simulate;
    o.simTube = c.tube;
    auto hub = std::make_unique<UiHub>(o);
    auto window = std::make_unique<MainWindow>(*hub);
    CreateSmallWindows(*hub);
    hub->call(Form1_Load);
    EXPECT_EQ(window->windowTitle().toStdString(), c.mainTitle);
    QWidget* com = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "frmCom") com = top;
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->windowTitle().toStdString(), c.comTitle);
    auto* note = com->findChild<QLabel*>("lblSimulated");
    EXPECT_EQ(note != nullptr, c.simulate);
    if (note) {
      EXPECT_NE(note->text().toStdString().find("no instrument is on the line"), std::string::npos);
    }
    window.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    hub.reset();
  }
  QtDialogs::installTestHook(nullptr);
  QDir::setCurrent(oldCwd);
}

}  // namespace
}  // namespace kx::ui::test
