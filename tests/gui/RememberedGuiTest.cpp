// What the program remembers between uses: each file dialog's folder, the
// library in use, the windows' geometry; all in the settings file the tests
// point at a scratch file, never the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

#include "gui/GuiFixture.h"
#include "platform/Remembered.h"

namespace kx::ui::test {
namespace {

// Exercises the functions that store folders, the library path, the journal's limit and window
// sizes, and reads each value back through those functions, the hub or a second widget. The folder
// and geometry tests call the platform functions directly, while the library and limit tests work
// the window's own controls. A temporary directory of the test's own holds the settings file, so
// each test starts with nothing remembered.
class Remembered : public GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    GuiFixture::SetUp();
    // Comes after the base class's SetUp, so it replaces any value set there.
    qputenv("KATHRIX_SETTINGS", settingsFile().toUtf8());
  }
  QString settingsFile() const { return scratch.path() + "/settings.ini"; }
  QTemporaryDir scratch;
};

TEST_F(Remembered, TheSettingsAreTheScratchFileOnly) {
  EXPECT_EQ(platform::OpenSettings()->fileName(), settingsFile());
}

TEST_F(Remembered, EachKindOfFileDialogStartsWhereItWasLastLeft) {
  const std::string setups = "Kathrix setup-file (*.kxs)|*.kxs";
  const std::string data = "Kathrix data (*.kxd *.csv)|*.kxd;*.csv";
  EXPECT_EQ(platform::RememberedFolder(setups), QDir::currentPath()) << "nothing remembered yet";
  ASSERT_TRUE(QDir(scratch.path()).mkpath("setups"));
  ASSERT_TRUE(QDir(scratch.path()).mkpath("data"));
  // Only the folder part is kept, and a.kxs need not exist: ".../setups/a.kxs" is remembered as
  // ".../setups".
  platform::RememberFolder(setups, (scratch.path() + "/setups/a.kxs").toStdString());
  platform::RememberFolder(data, (scratch.path() + "/data/run.csv").toStdString());
  EXPECT_EQ(platform::RememberedFolder(setups), scratch.path() + "/setups");
  EXPECT_EQ(platform::RememberedFolder(data), scratch.path() + "/data");
  platform::RememberFolder(setups, "");  // a cancelled dialog changes nothing
  EXPECT_EQ(platform::RememberedFolder(setups), scratch.path() + "/setups");
  // A folder that has gone since: the current one.
  ASSERT_TRUE(QDir(scratch.path() + "/setups").removeRecursively());
  EXPECT_EQ(platform::RememberedFolder(setups), QDir::currentPath());
}

TEST_F(Remembered, TheLibraryChosenInTheWindowIsTheNextStartsLibrary) {
  EXPECT_EQ(platform::RememberedLibrary(), "");
  find<QPushButton>("cmdLibrary")->click();
  QApplication::processEvents();
  const QString other = scratch.path() + "/other.sqlite";
  find<QLineEdit>("txtLibrary")->setText(other);
  find<QPushButton>("cmdLibraryOpen")->click();
  QApplication::processEvents();
  EXPECT_EQ(platform::RememberedLibrary(), other.toStdString());
  EXPECT_EQ(hub->journal().where(), other.toStdString()) << "the journal keeps into it too";
}

TEST_F(Remembered, TheJournalsLimitIsASettingOfItsOwn) {
  EXPECT_EQ(hub->journal().limit(), library::kDefaultJournalLimit) << "nothing set yet";
  auto* limit = find<QSpinBox>("spnRecentLimit");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->value(), 200);
  // Setting the value from code emits the same change signal as a user's edit, so 50 reaches both
  // the journal and the settings file with no button pressed.
  limit->setValue(50);
  EXPECT_EQ(hub->journal().limit(), 50);
  EXPECT_EQ(platform::OpenSettings()->value("journal/recentLimit").toInt(), 50);
}

TEST_F(Remembered, AWindowComesBackWithItsSize) {
  QWidget a;
  a.setObjectName("frmProbe");
  a.resize(640, 480);
  a.show();
  QApplication::processEvents();
  platform::SaveGeometry(a);
  QWidget b;
  // The object name ties a saved geometry to its window: b shares "frmProbe" with a, so its 200 x
  // 100 gives way to 640 x 480, while c under "frmOther" keeps its own size.
  b.setObjectName("frmProbe");
  b.resize(200, 100);
  platform::RestoreGeometry(b);
  EXPECT_EQ(b.size(), QSize(640, 480));
  QWidget c;
  c.setObjectName("frmOther");
  c.resize(200, 100);
  platform::RestoreGeometry(c);
  EXPECT_EQ(c.size(), QSize(200, 100)) << "nothing remembered for it";
}

}  // namespace
}  // namespace kx::ui::test
