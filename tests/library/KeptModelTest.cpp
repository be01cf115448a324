// A kept curve family carries the model fitted to it, and a record opened as
// the stored curves is labelled with its own stepping values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "library/Capture.h"
#include "library/Keeping.h"
#include "model/ModelActions.h"
#include "support/ResultChecks.h"
#include "support/SimFamily.h"

namespace kx {
namespace {

using test::Ok;
using test::Refused;

using library::KeepDetails;

TEST(KeptModel, TheFitOfTheCurvesIsKeptWithThem) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {-2, -4, -6}, 200});
  t.app.model.txtName = "T07";
  model::FitModelToCurves(t.app);
  // A fit that failed would leave 0 here, and the checks on the kept model below would then say
  // nothing about the keeping.
  ASSERT_NE(t.app.model.fittedFamily, 0u);
  const auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T07", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->model);
  EXPECT_EQ(r->model->name, "T07");
  // The parameters are one text with a name and its value on each line. rfind from position 0
  // matches only at the very start, so mu has to be the first line.
  EXPECT_EQ(r->model->parameters.rfind("mu ", 0), 0u) << r->model->parameters;
  // The line break before and the space after pin each name to a whole word at the start of a
  // line, so "kp" cannot be found inside a longer name.
  for (const char* name : {"\nex ", "\nkg1 ", "\nkp ", "\nkvb "})
    EXPECT_NE(r->model->parameters.find(name), std::string::npos) << name;
  EXPECT_GT(r->model->errorPercent, 0);
  EXPECT_LT(r->model->errorPercent, 1);
  // The record's list shows the model's error.
  EXPECT_EQ(library::SummaryOf(*r).modelError, r->model->errorPercent);
}

TEST(KeptModel, AFitOfAnotherMeasurementIsNotKept) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {-2, -4, -6}, 200});
  model::FitModelToCurves(t.app);
  // Proves that there was a fit to lose: without this, a fit that never succeeded would also give
  // a record with no model.
  ASSERT_NE(t.app.model.fittedFamily, 0u);
  test::Measure(t, {"12AU7", 250, {-3, -5}, 200});  // measured again after the fit
  const auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T08", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  // The capture itself succeeds; only the model is left out, because the curves now held are not
  // the ones it was fitted to.
  EXPECT_FALSE(r->model);
}

TEST(KeptModel, NoFitNoModel) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {-2, -4}, 200});
  const auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T09", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->model);
}

TEST(RestoredAsStored, CurvesAreLabelledWithTheRecordsSteppingValues) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {0, -4, -8}, 200});
  const auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T10", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  // Another tube in the socket, measured with other steps.
  test::Measure(t, {"12AU7", 300, {-1, -2}, 200});
  // The steps now in force are -1 and -2, the record's are 0, -4 and -8, so labels taken from the
  // wrong source show at once.
  ASSERT_TRUE(Ok(library::RestoreRecord(t.app, *r, library::Into::Stored)));
  EXPECT_EQ(t.app.s.strStoredNameVar2, "Vg");
  EXPECT_EQ(t.app.s.dblStoredVar2[0], 0);
  EXPECT_EQ(t.app.s.dblStoredVar2[1], -4);
  EXPECT_EQ(t.app.s.dblStoredVar2[2], -8);
  // Three curves fill entries 0 to 2, and the entry after the last one reads 0.
  EXPECT_EQ(t.app.s.dblStoredVar2[3], 0);
  // The current measurement's steps are untouched.
  EXPECT_EQ(t.app.s.dblVar2[0], -1);
  EXPECT_EQ(t.app.s.dblVar2[1], -2);
}

TEST(RestoredAsStored, ARecordWhoseSetupIsDamagedIsRefusedWithNothingChanged) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {-2, -4}, 200});
  std::string error;
  auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T11", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  // Only the set-up is spoiled and the points stay good, so the refusal must come from reading the
  // set-up.
  r->setup = "not a set-up\n";
  // One cell of the stored region stands for the whole; it is compared exactly, since a refused
  // restore must not write there.
  const double before = t.app.s.dblMeasMX(kStoredRegion, kColCurve);
  EXPECT_TRUE(Refused(library::RestoreRecord(t.app, *r, library::Into::Stored), error));
  EXPECT_NE(error.find("set-up"), std::string::npos) << error;
  EXPECT_EQ(t.app.s.dblMeasMX(kStoredRegion, kColCurve), before);
}

TEST(ExportRecord, ARecordWithoutPointsIsAnErrorAndWritesNoFile) {
  test::SimTestApp t{"12AU7"};
  test::Measure(t, {"12AU7", 300, {-2, -4}, 200});
  auto r = library::CaptureCurves(t.app, KeepDetails{"12AU7", "T07", "", 1, {}});
  ASSERT_TRUE(r) << r.error();
  const std::string path = testing::TempDir() + "/kathrix-export-no-points.csv";
  std::remove(path.c_str());
  // The same record and path work while there are points, so the failures below are due to the
  // missing points and not to the path.
  EXPECT_TRUE(library::ExportRecord(t.app, *r, path, MeasuredFormat::Csv));
  EXPECT_TRUE(std::ifstream(path).good());
  // Without this removal the file just written would still be there for the checks in the loop.
  std::remove(path.c_str());
  r->points.clear();
  for (auto format : {MeasuredFormat::Csv, MeasuredFormat::MeasMatrix}) {
    EXPECT_FALSE(library::ExportRecord(t.app, *r, path, format));
    EXPECT_FALSE(std::ifstream(path).good());
  }
}

}  // namespace
}  // namespace kx
