// The Model window as a user drives it: opened from the main window, a fit
// of the measurement shown in its table, the model drawn on the graph, the
// model saved, and a fit without a measurement explained.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <cstdlib>

#include "gui/GuiFixture.h"
#include "model/Koren.h"
#include "model/ModelFit.h"
#include "platform/QtCanvas.h"

namespace kx::ui::test {
namespace {

// Looks up controls by object name inside the Model window and feeds the tests a measurement whose
// right answer is known. The first test leaves the measurement empty and checks the texts of a
// refused fit; the second fills the table from known parameters and expects the fit to give them
// back. Both open the window through the main window's button first, since the lookups give null
// until it exists. Window, canvas and saved file all work on the one application state held by the
// hub.
struct ModelWindowGui : GuiFixture {
  template <typename T>
  T* in(const char* name) {
    // The search starts at the Model window, so a control of the same name elsewhere cannot be
    // picked up. The result is null when the window, the name or the type T does not match.
    QWidget* w = find<QWidget>("frmModel");
    return w ? w->findChild<T*>(name) : nullptr;
  }
  void click(const char* name) {
    // Asking for the common button base lets one helper press push buttons, check boxes and radio
    // buttons. A failed ASSERT leaves only this helper; the calling test runs on.
    auto* b = in<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
  }
  // Anode curves of a 12AX7 from the model's own equations, as a finished
  // type-2 measurement (Ia against Va at three grid voltages).
  void PutFamily() {
    // The loops fill 3 x 21 = 63 rows, with Va from 0 to 300 V in steps of 15. Row 23, for
    // example, is k = 1, i = 2: curve 2 at 30 V with the grid at -1.5 V.
    AppState& s = hub->app().s;
    const model::KorenParams p{100, 1.4, 1060, 0, 600, 300};
    const double grids[] = {-0.5, -1.5, -2.5};
    s.intMeasType = 2;
    s.intXaxisCol = kColVa;
    s.lblNameVar2 = "Vg";
    s.intVar2Count = 3;
    int r = 0;
    for (int k = 0; k < 3; ++k) {
      s.dblVar2[static_cast<std::size_t>(k)] = grids[k];
      for (int i = 0; i <= 20; ++i, ++r) {
        const double va = 15.0 * i;
        s.dblMeasMX(r, kColCurve) = k + 1;
        s.dblMeasMX(r, kColVa) = va;
        s.dblMeasMX(r, kColVs) = va;
        s.dblMeasMX(r, kColVg) = grids[k];
        s.dblMeasMX(r, kColVf) = 6.3;
        // The grid as the instrument applies it, in its 50/1023 V steps.
        s.dblMeasMX(r, kColIa) =
            1000 * model::TriodeAnodeCurrent(p, va, model::AppliedGridVolts(grids[k], 1.0));
      }
    }
    // Here r is 63, one past the last point. Curves are numbered from 1, so a 0 in this column
    // cannot be taken for a curve and closes the table.
    s.dblMeasMX(r, kColCurve) = 0;
  }
};

TEST_F(ModelWindowGui, OpensFromTheMiscellaneousFrame) {
  auto* misc = find<QWidget>("frmMisc");
  ASSERT_NE(misc, nullptr);
  auto* open = misc->findChild<QPushButton*>("cmdModel");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), "Model");
  open->click();
  QApplication::processEvents();
  auto* w = find<QWidget>("frmModel");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Model");
  EXPECT_TRUE(in<QRadioButton>("optTriode")->isChecked());
  EXPECT_FALSE(in<QRadioButton>("optPentode")->isChecked());
  EXPECT_EQ(in<QPushButton>("cmdFit")->text(), "Fit");
  EXPECT_EQ(in<QCheckBox>("chkShowOnGraph")->text(), "Show on graph");
  EXPECT_EQ(in<QPushButton>("cmdSaveSpice")->text(), "Save SPICE model");
  EXPECT_EQ(in<QPushButton>("cmdSaveParams")->text(), "Save parameters");
  // A fit with nothing measured says why, in a message and in the window.
  click("cmdFit");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "No triode model could be fitted: There is no measured point to fit.");
  EXPECT_EQ(in<QLabel>("lblStatus")->text(), "There is no measured point to fit.");
  EXPECT_EQ(in<QTableWidget>("tblParams")->rowCount(), 0);
  click("optPentode");
  EXPECT_EQ(hub->app().model.optLaw, 1);
  click("cmdFit");
  // The first refusal is still in the list, so the newest message is read from the back.
  EXPECT_EQ(warnings().back(), "No pentode model could be fitted: There is no measured point to fit.");
}

TEST_F(ModelWindowGui, FitShowsTheModelAndDrawsAndSavesIt) {
  PutFamily();
  find<QPushButton>("cmdModel")->click();
  QApplication::processEvents();
  click("cmdFit");
  EXPECT_TRUE(warnings().empty());
  auto* table = in<QTableWidget>("tblParams");
  // The row count is asserted because the lines below dereference items of rows 0 and 2.
  ASSERT_EQ(table->rowCount(), 5);
  EXPECT_EQ(table->item(0, 0)->text(), "mu");
  // The points carry no noise, so the fit has to return the mu of 100 and kg1 of 1060 used in
  // PutFamily, each to about 0.1 %.
  EXPECT_NEAR(table->item(0, 1)->text().toDouble(), 100, 0.1);
  EXPECT_EQ(table->item(2, 0)->text(), "kg1");
  EXPECT_NEAR(table->item(2, 1)->text().toDouble(), 1060, 1);
  EXPECT_TRUE(in<QLabel>("lblErrors")->text().startsWith("Anode current: RMS "));
  ASSERT_EQ(in<QListWidget>("lstCurves")->count(), 3);
  EXPECT_TRUE(in<QListWidget>("lstCurves")->item(2)->text().startsWith("Curve 3 (Vg = -2.5 V): RMS "));
  EXPECT_TRUE(table->item(0, 2)->text().startsWith(QString::fromUtf8("\u00b1 ")))
      << table->item(0, 2)->text().toStdString();
  ASSERT_NE(in<QWidget>("picResiduals"), nullptr);
  EXPECT_EQ(hub->app().model.residuals.size(), 3u);
  EXPECT_EQ(in<QComboBox>("cboWeighting")->count(), 3);
  click("cmdCompare");
  EXPECT_EQ(in<QListWidget>("lstCompare")->count(), 4);
  EXPECT_TRUE(in<QListWidget>("lstCompare")->item(3)->text().startsWith("Dempwolf-Zoelzer triode: "));

  // QImage shares its pixels until one side is written to, so this copy keeps the old picture
  // while the canvas is drawn on.
  const QImage before = hub->canvas().image();
  click("chkShowOnGraph");
  EXPECT_EQ(hub->app().s.modelCurves.size(), 3u);
  EXPECT_NE(hub->canvas().image(), before) << "the model is drawn on the graph";
  click("chkShowOnGraph");
  EXPECT_TRUE(hub->app().s.modelCurves.empty());

  const QString path = dir_.path() + "/tube.lib";
  // The answer to the file dialog is queued before the click, because the save runs within the
  // click.
  hook.fileNames.push_back(path.toStdString());
  click("cmdSaveSpice");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains(".subckt Tube A G K"));
  if (const char* shot = std::getenv("KATHRIX_SCREENSHOT_MODEL"))
    find<QWidget>("frmModel")->grab().save(shot);
}

}  // namespace
}  // namespace kx::ui::test
