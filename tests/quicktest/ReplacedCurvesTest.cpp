// A quick test empties the measurement: the graph follows the matrix, and
// curves that no data file kept are replaced only when the user agrees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MeasMatrix.h"
#include "export/DataFiles.h"
#include "instrument/Measurement.h"
#include "quicktest/QuickTest.h"
#include "quicktest/QuickTestFields.h"
#include "support/Instrument.h"
#include "support/SimApp.h"

namespace kx {
namespace {

using Op = test::RecordingCanvas::Op;

// The simulated 12AX7 with the type-0 family measured and the heater on.
struct Measured {
  Measured() {
    test::UseType0AtRest(sim.app);
    sim.app.s.blnDrawEnabled = true;
    cmdMeasStart_Click(sim.app);  // heater on
    cmdMeasStart_Click(sim.app);  // the family
  }
  App& app() { return sim.app; }
  // One curve of three points in the region starting at `first`.
  void curveIn(int first) {
    for (int r = 0; r < 3; ++r) app().s.dblMeasMX(first + r, kColCurve) = 1;
    app().s.dblMeasMX(first + 3, kColCurve) = 0;
  }
  // Only the data-window option `option` chosen.
  void chooseOnly(int option) {
    app().saveData.Option1.fill(false);
    app().saveData.Option1[static_cast<std::size_t>(option)] = true;
  }
  int measureCommands() { return test::CountWithCode(sim.instrument().commands(), "10"); }
  test::SimTestApp sim;
};

TEST(ReplacedCurves, TheGraphIsRedrawnWithTheQuickTestPoints) {
  Measured m;
  ASSERT_EQ(m.app().s.intMeasStat, MeasStat::Ready);
  ASSERT_EQ(WalkRegion(m.app().s.dblMeasMX, kMeasRegion).size(), 1u);
  MarkMeasurementKept(m.app().s);
  m.sim.canvas.ops.clear();
  QTT_cmdTest_Click(m.app());
  ASSERT_EQ(m.app().s.intMeasStat, MeasStat::Ready);
  // The matrix holds the five quick-test points, and the graph was drawn
  // anew from it after the test.
  const auto curves = WalkRegion(m.app().s.dblMeasMX, kMeasRegion);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].points(), 5);
  ASSERT_FALSE(m.sim.canvas.ops.empty());
  EXPECT_EQ(m.sim.canvas.ops.front().kind, Op::Clear);
}

struct KeptCase {
  const char* name;
  std::function<void(Measured&)> afterMeasuring;
  bool asks;
};

const KeptCase kKeptCases[] = {
    {"NeverSaved", [](Measured&) {}, true},
    {"MatrixFileWritten", [](Measured& m) { ASSERT_TRUE(SaveMeasMXToPath(m.app(), "kept.kxd")); }, false},
    {"CsvWritten", [](Measured& m) { ASSERT_TRUE(SaveCsvToPath(m.app(), "kept.csv")); }, false},
    {"ListOfIaWritten",
     [](Measured& m) {
       m.chooseOnly(0);
       ASSERT_TRUE(SaveDataListToPath(m.app(), "kept.kxd"));
     },
     false},
    // A list of the stored copy keeps nothing of the new curves.
    {"OnlyTheStoredCopyWritten",
     [](Measured& m) {
       m.curveIn(kStoredRegion);
       m.chooseOnly(5);
       ASSERT_TRUE(SaveDataListToPath(m.app(), "stored.kxd"));
     },
     true},
    // Fitted curves are not the measured ones: a file of them keeps nothing.
    {"OnlyAFitListWritten",
     [](Measured& m) {
       m.curveIn(kFitRegion);
       for (int option : {2, 3, 4}) {
         m.chooseOnly(option);
         ASSERT_TRUE(SaveDataListToPath(m.app(), "fit.kxd"));
       }
     },
     true},
    {"OnlyAFitBlockWritten",
     [](Measured& m) {
       m.curveIn(kFitRegion);
       m.chooseOnly(2);
       ASSERT_TRUE(SaveDataBlockToPath(m.app(), "fit.kxd"));
     },
     true},
    {"KeptElsewhere", [](Measured& m) { MarkMeasurementKept(m.app().s); }, false},
    // A quick test's own points are no curves to keep.
    {"AfterAQuickTest",
     [](Measured& m) {
       MarkMeasurementKept(m.app().s);
       QTP_cmdTest_Click(m.app());
     },
     false},
    {"AbortedRunKeepsItsPoints",
     [](Measured& m) {
       MarkMeasurementKept(m.app().s);
       int points = 0;
       m.sim.pump.onProcessEvents = [&] {
         if (++points == 4) cmdMeasStop_Click(m.app());
       };
       cmdMeasStart_Click(m.app());
       m.sim.pump.onProcessEvents = nullptr;
       ASSERT_FALSE(WalkRegion(m.app().s.dblMeasMX, kMeasRegion).empty());
     },
     true},
};

TEST(ReplacedCurves, AQuickTestAsksBeforeReplacingCurvesNoFileKept) {
  for (const KeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.name);
    for (bool answer : {true, false}) {
      Measured m;
      c.afterMeasuring(m);
      ASSERT_EQ(m.app().s.intMeasStat, MeasStat::Ready);
      m.sim.dlg.clear();
      m.sim.dlg.answers = {answer};
      const MeasMatrix before = m.app().s.dblMeasMX;
      const int measuredBefore = m.measureCommands();
      QTT_cmdTest_Click(m.app());
      const auto& shown = m.sim.dlg.shown;
      const bool asked = !shown.empty() && shown[0].kind == "question";
      EXPECT_EQ(asked, c.asks);
      if (asked) {
        EXPECT_EQ(shown[0].text, qt::kUnsavedCurvesQuestion);
      }
      const bool tested = !c.asks || answer;
      EXPECT_EQ(m.measureCommands() - measuredBefore, tested ? 5 : 0) << "answer " << answer;
      if (!tested) {
        EXPECT_TRUE(m.app().s.dblMeasMX == before);
        EXPECT_EQ(m.app().qtt.cmdTestCaption, "Test");
      }
      EXPECT_EQ(m.app().s.intMeasStat, MeasStat::Ready);
    }
  }
}

}  // namespace
}  // namespace kx
