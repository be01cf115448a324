// `kathrix model` over the laws: a fit it cannot trust ends with status 3
// with its files written, several files of one tube are fitted together, and
// the CSV route gives the program's own fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "batch/ModelRun.h"
#include "export/DataFiles.h"
#include "export/DataReader.h"
#include "model/ModelFit.h"
#include "support/ResultChecks.h"
#include "support/SimFamily.h"
#include "tubelaw/Laws.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using model::ModelKind;

using test::BothModes;
using test::kAnodeCurves;
using test::kPositiveGrid;
using test::MeasureBothModes;
using test::MeasureSweep;
using test::Sweep;

class BatchModel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::current_path() /
          ("gridlaw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(BatchModel, AnAllZeroFamilyEndsWithStatus3) {
  std::string csv = "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA)\n";
  for (int c = 1; c <= 3; ++c)
    for (int p = 1; p <= 11; ++p)
      csv += std::to_string(c) + "," + std::to_string(p) + "," + std::to_string(-c) + "," +
             std::to_string(p * 20) + ",0," + std::to_string(-c) + ",6.3,0,0\n";
  std::string error;
  ASSERT_TRUE(test::Ok(WriteFileAtomically(Path("zero.csv"), csv)));
  batch::ModelArgs a;
  a.fit.law = tubelaw::Law::Triode;
  a.dataFiles = {Path("zero.csv")};
  EXPECT_EQ(batch::RunModel(a), batch::kExitNoFit);
}

// The family of a triode fitted as a pentode: the files are written with the
// warnings, and the status says not to trust them.
TEST_F(BatchModel, ADoubtfulFitWritesItsFilesAndEndsWithStatus3) {
  test::SimTestApp t("12AX7");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  Sweep triode = kAnodeCurves;
  triode.constant = 150;  // the second section's anode: a "screen" current
  MeasureSweep(t, triode);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("triode.csv")));
  batch::ModelArgs a;
  a.fit.law = tubelaw::Law::Pentode;
  a.dataFiles = {Path("triode.csv")};
  a.fit.json = Path("bad.json");
  a.fit.spice = Path("bad.lib");
  EXPECT_EQ(batch::RunModel(a), batch::kExitNoFit);
  const auto json = ReadWholeFile(a.fit.json);
  ASSERT_TRUE(test::Ok(json));
  EXPECT_NE(json->find("\"doubtful\": true"), std::string::npos) << *json;
  EXPECT_NE(json->find("\"warnings\": [\n    \""), std::string::npos) << *json;
  EXPECT_NE(json->find("\"standard_errors\": {\"mu\": "), std::string::npos);
  EXPECT_NE(json->find("\"correlation\": [\n    [1, "), std::string::npos) << *json;
  EXPECT_TRUE(fs::exists(a.fit.spice));
  // The same family as the triode it is: trusted.
  a.fit.law = tubelaw::Law::Triode;
  EXPECT_EQ(batch::RunModel(a), batch::kExitOk);
}

// `kathrix model dempwolf anode.csv positive.csv`: the two families of one
// tube fitted together, every law compared, the grid current in the files.
TEST_F(BatchModel, TwoFilesOfOneTubeFitTheGridLaw) {
  test::SimTestApp t("12AX7-DZ");
  Form1_Load(t.app);
  t.dlg.shown.clear();
  MeasureSweep(t, kAnodeCurves);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("anode.csv")));
  t.instrument().setWiring(sim::Wiring::PositiveGrid);
  MeasureSweep(t, kPositiveGrid);
  ASSERT_TRUE(SaveCsvToPath(t.app, Path("positive.csv")));
  batch::ModelArgs a;
  a.fit.law = tubelaw::Law::Dempwolf;
  a.dataFiles = {Path("anode.csv"), Path("positive.csv")};
  a.fit.compare = true;
  a.fit.weighting = model::Weighting::Robust;
  a.fit.json = Path("dz.json");
  a.fit.spice = Path("dz.lib");
  a.fit.name = "12AX7";
  testing::internal::CaptureStdout();
  const int status = batch::RunModel(a);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, batch::kExitOk);
  for (const char* line :
       {"G\t", "Gg_se\t", "grid_rms_percent\t", "grid_points\t155\n", "compare.triode.rms_percent\t",
        "compare.dempwolf.curve12_rms_percent\t", "compare.triode-grid.grid_max_percent\t"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("compare.pentode."), std::string::npos) << "the pentode is not fitted to a +Vg family";
  const auto json = ReadWholeFile(a.fit.json);
  ASSERT_TRUE(test::Ok(json));
  for (const char* part : {"\"law\": \"dempwolf\"", "\"weighting\": \"robust\"", "\"held\": [\"Ig0\"]",
                           "\"grid\": {\"rms_percent\": ", "\"Ig0\": null", "\"doubtful\": false"})
    EXPECT_NE(json->find(part), std::string::npos) << part << "\n" << *json;
  const auto lib = ReadWholeFile(a.fit.spice);
  ASSERT_TRUE(test::Ok(lib));
  EXPECT_NE(lib->find("Bg G K I="), std::string::npos);
}

// The CSV holds what the instrument applied: the fit from it is the fit in
// the program, whatever the grid's calibration.
TEST_F(BatchModel, TheFitFromTheCsvIsTheFitInTheProgram) {
  for (const bool positiveGrid : {false, true}) {
    SCOPED_TRACE(positiveGrid ? "+Vg mode" : "anode curves");
    test::SimTestApp t("12AX7-DZ");
    Form1_Load(t.app);
    t.dlg.shown.clear();
    t.app.s.dblCalVar[6] = 1.03;  // the grid's gain
    if (positiveGrid) t.instrument().setWiring(sim::Wiring::PositiveGrid);
    const model::Family inProgram = MeasureSweep(t, positiveGrid ? kPositiveGrid : kAnodeCurves);
    ASSERT_TRUE(SaveCsvToPath(t.app, Path("family.csv")));
    DataReadError error;
    const auto data = ReadMeasuredFile(Path("family.csv"), error);
    ASSERT_TRUE(data.has_value()) << error.text();
    const auto fromCsv = model::FamilyFromData(*data);
    ASSERT_TRUE(fromCsv) << fromCsv.error();
    const ModelKind law = positiveGrid ? ModelKind::Dempwolf : ModelKind::Triode;
    const model::FitResult a = model::FitModel(law, inProgram), b = model::FitModel(law, *fromCsv);
    ASSERT_TRUE(a.fitted && b.fitted) << a.why << b.why;
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.gridPoints, b.gridPoints);
    EXPECT_EQ(a.rmsPercent, b.rmsPercent);
  }
}

}  // namespace
}  // namespace kx
