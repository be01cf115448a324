// Fuzz target: reading back a measured-data file (ReadMeasuredText) and
// fitting a tube model to what it holds (FamilyFromData, FitModel).
//
// Input: the bytes of a measurement-matrix or CSV file.
//
// Invariants: a refused file names a line inside it (or 0 for the file as a
// whole) and says why; an accepted one holds at most 1000 points, all finite,
// numbered from curve 1 point 1 without gaps, with either no stepping values
// or one per curve; put into the matrix, the walk finds the same points. A
// fit of either model never crashes, and a fitted model has finite, positive
// parameters and finite error figures.

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "export/DataReader.h"
#include "model/ModelFit.h"

namespace {

#define CHECK(cond, detail) \
  if (!(cond)) kx::fuzz::Fail(__FILE__, __LINE__, #cond, detail)

void CheckFit(kx::model::ModelKind kind, const kx::model::Family& family) {
  const kx::model::FitResult fit = kx::model::FitModel(kind, family);
  if (!fit.fitted) {
    CHECK(!fit.why.empty(), "");
    return;
  }
  for (double p : fit.values) CHECK(std::isfinite(p) && p > 0, kx::fuzz::Num(p));
  CHECK(std::isfinite(fit.rmsPercent) && std::isfinite(fit.maxPercent), kx::fuzz::Num(fit.rmsPercent));
  CHECK(fit.rmsPercent <= fit.maxPercent + 1e-9, "");
  CHECK(fit.points > 0 && fit.points <= static_cast<int>(family.points.size()), std::to_string(fit.points));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kx::DataReadError error;
  const auto read = kx::ReadMeasuredText(text, error);
  if (!read) {
    const int lines = static_cast<int>(kx::SplitLines(text).size());
    CHECK(error.line >= 0 && error.line <= lines + 1, std::to_string(error.line));
    CHECK(!error.message.empty(), "");
    return 0;
  }
  const auto& pts = read->points;
  CHECK(static_cast<int>(pts.size()) <= kx::kMaxMeasuredPoints, std::to_string(pts.size()));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const kx::MeasuredPoint& p = pts[i];
    CHECK(std::isfinite(p.va) && std::isfinite(p.vs) && std::isfinite(p.vg) && std::isfinite(p.vf) &&
              std::isfinite(p.ia) && std::isfinite(p.is),
          std::to_string(i));
    const bool first = i == 0;
    const bool next = !first && p.curve == pts[i - 1].curve && p.point == pts[i - 1].point + 1;
    const bool newCurve = (first && p.curve == 1 && p.point == 1) ||
                          (!first && p.curve == pts[i - 1].curve + 1 && p.point == 1);
    CHECK(next || newCurve, std::to_string(i));
  }
  CHECK(read->steppingValues.empty() || static_cast<int>(read->steppingValues.size()) == read->curveCount(),
        std::to_string(read->steppingValues.size()));
  kx::MeasMatrix mx;
  kx::PutIntoMatrix(*read, mx);
  std::size_t walked = 0;
  for (const kx::CurveSpan& c : kx::WalkRegion(mx, kx::kMeasRegion))
    walked += static_cast<std::size_t>(c.points());
  CHECK(walked == pts.size(), std::to_string(walked));

  const auto family = kx::model::FamilyFromData(*read);
  if (!family) {
    CHECK(!family.error().empty(), "");
    return 0;
  }
  CheckFit(kx::model::ModelKind::Triode, *family);
  CheckFit(kx::model::ModelKind::Pentode, *family);
  return 0;
}
