// The Model window's logic on a family measured through the simulated
// instrument: fitting, what it shows, the model drawn over the curves, the
// saved files, and the fits that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/FileIO.h"
#include "graph/Fitting.h"
#include "graph/PlotRenderer.h"
#include "model/ModelActions.h"
#include "support/ResultChecks.h"
#include "support/SimFamily.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using model::ModelKind;

// Drives the Model window by calling its click handlers directly on a simulated app, then reads
// back the window's fields, the recorded dialogs, the canvas operations and the files written.
// State passes from step to step through t.app, so the order of calls matters: a fit needs a
// measured family, and a save needs a fit that still matches the measurement. The fixture gives
// each test a fresh app and an empty folder of its own. Save dialogs and warnings collect in the
// same t.dlg, which is therefore cleared wherever a test counts from zero.
class ModelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder name, so two tests of this fixture do not see
    // or delete each other's files.
    dir = fs::current_path() /
          ("modelwindow_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted run may have left behind, since TearDown does not run after a crash;
    // FolderNames would otherwise list old files.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Leaves rows for three curves in dblMeasMX and then empties the dialog record, so that the
  // tests' counts and indexes start after the measuring.
  void MeasureFamily() {
    test::Measure(t, kFamily);
    t.dlg.clear();
  }
  std::string Path(const char* name) { return (dir / name).string(); }
  // Returns a set because directory_iterator gives no fixed order; two listings can then be
  // compared directly.
  std::set<std::string> FolderNames() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // Keeps the order of drawing, which lets a test take the first entry as part of the first curve
  // and the last as part of the last.
  std::vector<test::RecordingCanvas::Op> DashedLines() const {
    std::vector<test::RecordingCanvas::Op> d;
    for (const auto& o : t.canvas.ops)
      if (o.kind == test::RecordingCanvas::Op::Line && o.style == LineStyle::Dash) d.push_back(o);
    return d;
  }

  // Three grid voltages with 31 anode points each give the 93 points expected below; changing the
  // grids changes the row offsets, curve counts and line counts too.
  const test::FamilyCase kFamily{"12AT7", 300, {-1, -2, -3}, 200};
  test::SimTestApp t{"12AT7"};
  fs::path dir;
};

TEST_F(ModelWindow, FitShowsTheParametersAndTheErrorOfEveryCurve) {
  MeasureFamily();
  model::OpenModelWindow(t.app);
  EXPECT_TRUE(t.app.model.loaded);
  EXPECT_TRUE(t.app.model.visible);
  model::FitModelToCurves(t.app);
  EXPECT_TRUE(t.dlg.shown.empty());
  const ModelPanel& m = t.app.model;
  ASSERT_EQ(m.parameters.size(), 5u);
  const char* names[] = {"mu", "ex", "kg1", "kp", "kvb"};
  for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(m.parameters[j].first, names[j]);
  EXPECT_NEAR(std::stod(m.parameters[0].second), 60, 60 * 0.03);
  EXPECT_EQ(m.lblErrors.rfind("Anode current: RMS ", 0), 0u) << m.lblErrors;
  EXPECT_NE(m.lblErrors.find("93 points"), std::string::npos) << m.lblErrors;
  ASSERT_EQ(m.curveErrors.size(), 3u);
  EXPECT_EQ(m.curveErrors[1].rfind("Curve 2 (Vg = -2 V): RMS ", 0), 0u) << m.curveErrors[1];
  EXPECT_EQ(m.lblStatus, "Fitted");
}

TEST_F(ModelWindow, LawsWeightingsStoredCurvesAndTheComparison) {
  MeasureFamily();
  model::OpenModelWindow(t.app);
  ModelPanel& m = t.app.model;
  model::FitModelToCurves(t.app);
  ASSERT_EQ(m.parameterErrors.size(), 5u);
  EXPECT_EQ(m.parameterErrors[0].rfind("\u00b1 ", 0), 0u) << m.parameterErrors[0];
  // The Dempwolf-Zoelzer law without a +Vg family: its grid is held, and
  // the window says so.
  model::ChooseLaw(t.app, 3);
  model::FitModelToCurves(t.app);
  ASSERT_EQ(m.parameters.size(), 8u);
  EXPECT_EQ(m.parameters[0].first, "G");
  EXPECT_EQ(m.parameterErrors[4], "held");
  EXPECT_NE(m.lblWarnings.find("No grid current was measured"), std::string::npos) << m.lblWarnings;
  // The weighting is the fit's and is said with the figures.
  model::ChooseLaw(t.app, 0);
  model::ChooseWeighting(t.app, 2);
  model::FitModelToCurves(t.app);
  EXPECT_NE(m.lblErrors.find("robust weighting"), std::string::npos) << m.lblErrors;
  // With the stored copy (the same curves) every point counts twice.
  cmdStore_Click(t.app);
  m.chkStored = true;
  model::FitModelToCurves(t.app);
  EXPECT_NE(m.lblErrors.find("186 points"), std::string::npos) << m.lblErrors;
  EXPECT_EQ(m.curveErrors.size(), 6u);
  // Every law side by side; the pentode cannot be fitted to a triode's curves.
  model::CompareLaws(t.app);
  ASSERT_EQ(m.comparison.size(), 4u);
  EXPECT_EQ(m.comparison[0].rfind("Koren triode: RMS ", 0), 0u) << m.comparison[0];
  EXPECT_EQ(m.comparison[3].rfind("Dempwolf-Zoelzer triode: RMS ", 0), 0u) << m.comparison[3];
  EXPECT_NE(m.comparison[0].find("per curve RMS"), std::string::npos);
}

// A fit that is not to be trusted says so in words.
TEST_F(ModelWindow, ADoubtfulFitSaysItInWords) {
  test::Measure(t, {"12AT7", 300, {-1, -2, -3}, 150});
  t.dlg.clear();
  model::OpenModelWindow(t.app);
  model::ChooseLaw(t.app, 1);  // a pentode, on a triode's curves
  model::FitModelToCurves(t.app);
  EXPECT_EQ(t.app.model.lblStatus, "Fitted, but not to be trusted (see the warnings)");
  EXPECT_EQ(t.app.model.lblWarnings.rfind("Do not trust this model", 0), 0u) << t.app.model.lblWarnings;
}

TEST_F(ModelWindow, ShowOnGraphDrawsTheModelDashedInItsOwnColourNamedInTheLegend) {
  MeasureFamily();
  model::OpenModelWindow(t.app);
  model::FitModelToCurves(t.app);
  t.canvas.ops.clear();
  t.app.model.chkShowOnGraph = true;
  model::ShowOrHideModelCurves(t.app);
  const AppState& s = t.app.s;
  ASSERT_EQ(s.modelCurves.size(), 3u);
  for (const ModelCurve& c : s.modelCurves) {
    EXPECT_EQ(c.x.size(), 30u * 5 + 1);
    // At the measured points the drawn model lies on the measured current
    // (the fit is within a fraction of a percent of the largest current).
    const int first = (c.ordinal - 1) * 31;
    for (int p = 0; p <= 30; ++p) {
      EXPECT_DOUBLE_EQ(c.x[static_cast<std::size_t>(5 * p)], s.dblMeasMX(first + p, kColVa));
      EXPECT_NEAR(c.ia[static_cast<std::size_t>(5 * p)], s.dblMeasMX(first + p, kColIa), 0.1);
    }
  }
  const auto dashed = DashedLines();
  EXPECT_EQ(dashed.size(), 3u * 150);
  for (const auto& d : dashed) EXPECT_EQ(d.color, kModelColor);
  for (int k = 1; k <= 20; ++k)
    EXPECT_NE(CurveColor(k), kModelColor) << "no measured curve has the model's colour";
  bool named = false;
  for (const auto& op : t.canvas.ops)
    named = named || (op.kind == test::RecordingCanvas::Op::Text && op.text == "- - Koren triode" &&
                      op.color == kModelColor);
  EXPECT_TRUE(named) << "the legend names the model";
  // The residuals of every curve, measured less model, small beside the currents.
  ASSERT_EQ(t.app.model.residuals.size(), 3u);
  for (const auto& r : t.app.model.residuals) {
    EXPECT_EQ(r.x.size(), 31u);
    for (double d : r.residual) EXPECT_LT(std::abs(d), 0.1);
  }
  // Unchecked: gone from the next picture; with the window closed too.
  t.app.model.chkShowOnGraph = false;
  model::ShowOrHideModelCurves(t.app);
  EXPECT_TRUE(s.modelCurves.empty());
  t.canvas.ops.clear();
  DrawPicture(t.app);
  EXPECT_TRUE(DashedLines().empty());
  t.app.model.chkShowOnGraph = true;
  model::ShowOrHideModelCurves(t.app);
  model::CloseModelWindow(t.app);
  EXPECT_TRUE(s.modelCurves.empty());
  EXPECT_FALSE(t.app.model.loaded);
}

TEST_F(ModelWindow, SavesTheShownModelAsSpiceAndJson) {
  MeasureFamily();
  model::OpenModelWindow(t.app);
  t.app.model.txtName = "12AT7 left";
  model::FitModelToCurves(t.app);
  t.dlg.fileNames = {Path("m.lib"), Path("m.json")};
  model::SaveSpiceModel(t.app);
  model::SaveModelParameters(t.app);
  ASSERT_EQ(t.dlg.shown.size(), 2u);
  EXPECT_EQ(t.dlg.shown[0].text, "SPICE model (*.lib)|*.lib");
  EXPECT_EQ(t.dlg.shown[1].text, "Model parameters (*.json)|*.json");
  const auto lib = ReadWholeFile(Path("m.lib"));
  ASSERT_TRUE(test::Ok(lib));
  EXPECT_NE(lib->find(".subckt 12AT7_left A G K params: Cgk=2.2e-12 Cga=1.5e-12 Cak=5e-13\n"),
            std::string::npos);
  EXPECT_NE(lib->find(".param mu="), std::string::npos);
  const auto json = ReadWholeFile(Path("m.json"));
  ASSERT_TRUE(test::Ok(json));
  EXPECT_NE(json->find("\"name\": \"12AT7 left\""), std::string::npos);
  EXPECT_NE(json->find("\"points\": 93"), std::string::npos);
  // A cancelled dialog writes nothing.
  const std::set<std::string> held = FolderNames();
  t.dlg.clear();
  model::SaveSpiceModel(t.app);
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "save");
  EXPECT_EQ(t.dlg.warnings().size(), 0u);
  EXPECT_EQ(FolderNames(), held);
  EXPECT_EQ(test::ValueOr(ReadWholeFile(Path("m.lib")), "<unread>"), *lib);
}

TEST_F(ModelWindow, WhatCannotBeFittedOrSavedSaysWhy) {
  model::OpenModelWindow(t.app);
  model::FitModelToCurves(t.app);  // nothing measured yet
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_EQ(t.dlg.warnings()[0], "No triode model could be fitted: There is no measured point to fit.");
  EXPECT_EQ(t.app.model.lblStatus, "There is no measured point to fit.");
  EXPECT_TRUE(t.app.model.parameters.empty());
  t.dlg.clear();
  model::SaveSpiceModel(t.app);
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"There is no fitted model yet: press \"Fit\" first."});

  MeasureFamily();
  model::FitModelToCurves(t.app);
  ASSERT_FALSE(t.app.model.parameters.empty());
  // The measurement changes after the fit: saving it would save another family.
  t.app.s.dblMeasMX(5, kColIa) *= 1.5;
  t.dlg.clear();
  t.dlg.fileNames = {Path("x.lib")};
  model::SaveSpiceModel(t.app);
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{
                "The measurement has changed since the model was fitted: press \"Fit\" again."});
  EXPECT_FALSE(fs::exists(Path("x.lib")));
  t.app.s.intMeasType = 6;  // a positive grid: no screen for a pentode
  model::ChooseLaw(t.app, 1);
  t.dlg.clear();
  model::FitModelToCurves(t.app);
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("+Vg mode"), std::string::npos) << t.dlg.warnings()[0];
  EXPECT_TRUE(t.app.model.parameters.empty());
}

}  // namespace
}  // namespace kx
