/*
 * Drives the data-saving window from its opening to the bytes of the written file. The tests put
 * rows and settings into the model behind hub, click controls by object name, and then read back
 * the model, the window and the file. The window exists hidden from the start; cmdSave shows it,
 * and both a save and the close box hide it again. The target name has to be in hook.fileNames
 * before a save button is clicked.
 */
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

// Several windows have a control named Frame1: look inside this one.
struct SaveDataWindowGui : GuiFixture {
  // The type has to match as well as the name, so a control changed to another widget class gives
  // null, just as a missing window does.
  template <typename T>
  T* in(const char* name) {
    QWidget* w = find<QWidget>("frmSaveData");
    return w ? w->findChild<T*>(name) : nullptr;
  }
};

TEST_F(SaveDataWindowGui, OpensFromTheMainWindowWithItsControls) {
  ASSERT_NE(find<QWidget>("frmSaveData"), nullptr);
  EXPECT_FALSE(find<QWidget>("frmSaveData")->isVisible());
  find<QPushButton>("cmdSave")->click();
  QApplication::processEvents();
  auto* w = find<QWidget>("frmSaveData");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Save Data");
  EXPECT_EQ(in<QGroupBox>("frameSaveData")->title(), "Save Data");
  EXPECT_EQ(in<QGroupBox>("Frame1")->title(), "Parameter: ");
  EXPECT_EQ(in<QPushButton>("cmdSaveMeasMX")->text(), "Save Measurement Matrix");
  EXPECT_EQ(in<QPushButton>("cmdSaveBlock")->text(), "Save as Block");
  EXPECT_EQ(in<QPushButton>("cmdSaveList")->text(), "Save as List");
  EXPECT_EQ(in<QPushButton>("cmdSaveCsv")->text(), "Save as CSV");
  EXPECT_EQ(in<QCheckBox>("chkAddText")->text(), "Add Text");
  EXPECT_TRUE(in<QCheckBox>("chkAddText")->isChecked());
  const char* captions[] = {"Ia", "Is", "fitted Ia", "dIa/dV", "dV/dIa", "Ia stored", "Is stored"};
  for (int i = 0; i < 7; ++i) {
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the lookup.
    auto* o = in<QRadioButton>(QString("Option1_%1").arg(i).toUtf8().constData());
    ASSERT_NE(o, nullptr) << i;
    EXPECT_EQ(o->text(), captions[i]);
    EXPECT_EQ(o->isChecked(), i == 0) << i;
  }
  // For looking at the layout: KATHRIX_SCREENSHOT_SAVEDATA=/tmp/savedata.png
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_SAVEDATA")) w->grab().save(shot);
}

TEST_F(SaveDataWindowGui, ChoicesReachTheFileAndTheWindowCloses) {
  AppState& s = hub->app().s;
  s.lblNameVar1 = "Va";
  // Selects the column printed first on each line, here Va with 0, 10 and 20.
  s.intXaxisCol = kColVa;
  for (int r = 0; r < 3; ++r) {
    s.dblMeasMX(r, kColCurve) = 1;
    s.dblMeasMX(r, kColVa) = 10.0 * r;
    s.dblMeasMX(r, kColIs) = 0.5 * r;
  }
  // Curve number 0 marks the row after the data; the expected file has rows 0 to 2 only.
  s.dblMeasMX(3, kColCurve) = 0;
  find<QPushButton>("cmdSave")->click();
  in<QRadioButton>("Option1_1")->click();
  in<QCheckBox>("chkAddText")->click();
  // The clicks reach the model at once, before anything is saved, and choosing one option clears
  // the other.
  EXPECT_TRUE(hub->app().saveData.Option1[1]);
  EXPECT_FALSE(hub->app().saveData.Option1[0]);
  EXPECT_FALSE(hub->app().saveData.chkAddText);

  const QString path = dir_.filePath("is.kxd");
  hook.fileNames.push_back(path.toStdString());
  in<QPushButton>("cmdSaveList")->click();
  QApplication::processEvents();
  EXPECT_FALSE(find<QWidget>("frmSaveData")->isVisible());
  // Opened without text mode, so the line ends are compared as the raw bytes \r\n.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // X value, then the value at the second print zone (column 15).
  const std::string expect = " 0 " + std::string(11, ' ') + " 0 \r\n" + " 10 " + std::string(10, ' ') +
                             " 0.5 \r\n" + " 20 " + std::string(10, ' ') + " 1 \r\n \r\n";
  // " 0 " has 3 characters and 11 blanks follow; " 10 " has 4 and 10 follow. Both fill 14 columns,
  // so the second value starts its zone at column 15.
  EXPECT_EQ(f.readAll().toStdString(), expect);

  // Opened again, it shows its start values.
  find<QPushButton>("cmdSave")->click();
  QApplication::processEvents();
  EXPECT_TRUE(find<QWidget>("frmSaveData")->isVisible());
  // The choices made before the save were option 1 and no text, so these checks show a real reset.
  EXPECT_TRUE(in<QRadioButton>("Option1_0")->isChecked());
  EXPECT_FALSE(in<QRadioButton>("Option1_1")->isChecked());
  EXPECT_TRUE(in<QCheckBox>("chkAddText")->isChecked());
}

TEST_F(SaveDataWindowGui, CloseBoxUnloadsTheWindow) {
  find<QPushButton>("cmdSave")->click();
  QApplication::processEvents();
  find<QWidget>("frmSaveData")->close();
  QApplication::processEvents();
  EXPECT_FALSE(hub->app().saveData.loaded);
  EXPECT_FALSE(find<QWidget>("frmSaveData")->isVisible());
}

}  // namespace
}  // namespace kx::ui::test
