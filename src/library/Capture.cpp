/*
 * Points travel from the measurement matrix into a record and back. Both captures first make sure
 * there is something to keep, then build the common part of the record, which fails if the set-up
 * cannot be written, and add the points last. Restoring works the other way round and puts each
 * check that can refuse the record before the first write to the matrix, an order that must be
 * kept so that a refusal leaves the curves alone.
 */
#include "library/Capture.h"

#include <cmath>

#include "export/DataReader.h"
#include "model/ModelActions.h"
#include "model/ModelFiles.h"
#include "quicktest/QuickTest.h"
#include "quicktest/ResultLabels.h"
#include "setup/SetupFile.h"

namespace kx::library {
namespace {

// The values are matched by position, so their order must stay that of MeasuredPoint's fields.
MeasuredPoint PointAt(const MeasMatrix& m, int row) {
  return {m(row, kColCurve), m(row, kColIa), m(row, kColIs), m(row, kColVf),
          m(row, kColVg),    m(row, kColVs), m(row, kColVa)};
}

// Two rows with the same voltage or current give a zero difference and so no figure, instead of an
// infinite one; the last test also drops a quotient that overflows or is not a number.
std::optional<double> Quotient(double num, double den) {
  if (den == 0) return std::nullopt;
  const double q = num / den;
  return std::isfinite(q) ? std::optional<double>(q) : std::nullopt;
}

KeyFigures Figures(double iaMa, std::optional<double> gmMaPerV, std::optional<double> raOhm,
                   double nominalMa) {
  KeyFigures k;
  k.iaOp = iaMa;
  k.gm = gmMaPerV;
  // gm is in mA/V and ra in ohms, hence the division by 1000: 1.6 mA/V times 62500 ohms gives a mu
  // of 100. If either is missing, mu stays empty.
  if (gmMaPerV && raOhm) k.mu = *gmMaPerV * *raOhm / 1000;
  // Emission is the current as a percentage of the nominal one: 0.9 mA against 1.2 mA is 75. A
  // nominal current of 0 leaves it empty.
  if (nominalMa != 0) k.emission = iaMa / nominalMa * 100;
  return k;
}

// A record of the current set-up and the details; the reason when the set-up
// cannot be written.
Result<TubeRecord> Base(const App& app, const KeepDetails& d, RecordKind kind) {
  auto setup = SetupFileText(app.s);
  if (!setup) return Fail(setup.error());
  TubeRecord r;
  r.tube = d.tube;
  r.label = d.label;
  r.notes = d.notes;
  r.section = d.section;
  r.kind = kind;
  // The time is that of the keep, not that of the measurement.
  r.takenAt = UtcNow();
  r.setup = std::move(*setup);
  r.source = d.source;
  r.recent = d.recent;
  return r;
}

}  // namespace

KeyFigures TriodeKeyFigures(const MeasMatrix& m, int section, double nominalMa) {
  // Section 1 on the anode output, section 2 on the screen output; rows
  // 0/4 vary the anodes, 1/3 the grid, 2 is the operating point.
  const int i = section == 2 ? kColIs : kColIa;
  // A section other than 2 is read as section 1.
  const int v = section == 2 ? kColVs : kColVa;
  const auto gm = Quotient(m(3, i) - m(1, i), m(3, kColVg) - m(1, kColVg));
  // Currents are in mA, so their difference is divided by 1000 to give ohms: from 240 to 260 V
  // with 1.04 to 1.36 mA, 20 / 0.00032 is 62500. Swapping the two rows would change both signs and
  // leave the result as it is.
  const auto ra = Quotient(m(4, v) - m(0, v), (m(4, i) - m(0, i)) / 1000);
  return Figures(m(2, i), gm, ra, nominalMa);
}

KeyFigures PentodeKeyFigures(const MeasMatrix& m, double nominalMa) {
  // Rows 0/2 vary the grid, 3/4 the anode; 1 is the operating point.
  const auto gm = Quotient(m(2, kColIa) - m(0, kColIa), m(2, kColVg) - m(0, kColVg));
  // When the anode current does not change between these rows there is no ra and hence no mu, but
  // gm is still reported.
  const auto ra = Quotient(m(4, kColVa) - m(3, kColVa), (m(4, kColIa) - m(3, kColIa)) / 1000);
  return Figures(m(1, kColIa), gm, ra, nominalMa);
}

Result<TubeRecord> CaptureCurves(const App& app, const KeepDetails& d) {
  const auto curves = WalkRegion(app.s.dblMeasMX, kMeasRegion);
  if (curves.empty()) return Fail("there is no measured curve to keep");
  auto r = Base(app, d, RecordKind::Curves);
  if (!r) return r;
  // The last row of a span belongs to the curve, so the inner loop includes it.
  for (const CurveSpan& c : curves)
    for (int row = c.first; row <= c.last; ++row) r->points.push_back(PointAt(app.s.dblMeasMX, row));
  // A missing fit is no failure: the record is then kept without a model.
  r->model = d.model;
  if (!r->model)
    if (const auto fit = model::ShownFitOfMeasurement(app))
      r->model = FittedModel{app.model.txtName, model::ParameterLines(*fit), fit->rmsPercent};
  return r;
}

Result<TubeRecord> CaptureQuickTest(const App& app, const KeepDetails& d) {
  const bool triode = app.s.intQTtype == kQuickTestTriode;
  // All seven pentode rows are kept, although the key figures use only rows 0 to 4.
  const int rows = triode ? 5 : 7;
  const MeasMatrix& m = app.s.dblMeasMX;
  // A finished test leaves its points as curve 1 of the current region.
  const auto curves = WalkRegion(m, kMeasRegion);
  // Whether a test has a result is read from the window's mu label, so this depends on the exact
  // text "- - -". The loaded flag is tested first, and a window that is not loaded counts as no
  // test.
  const bool tested =
      triode ? app.qtt.loaded && app.qtt.lblMu1 != "- - -" : app.qtp.loaded && app.qtp.lblMu != "- - -";
  // The emptiness test must come before front(). The count guards the fixed row numbers used
  // below, where the key figures reach row 4.
  if (!tested || curves.empty() || curves.front().points() < rows)
    return Fail(std::string("there is no ") + (triode ? "triode" : "pentode") + " quick test to keep");
  auto r = Base(app, d, triode ? RecordKind::TriodeQuickTest : RecordKind::PentodeQuickTest);
  if (!r) return r;
  for (int row = 0; row < rows; ++row) r->points.push_back(PointAt(m, row));
  if (triode) {
    for (const auto& label : kTriodeResults) r->quickTest.push_back({label.name, app.qtt.*label.text});
    // The section picks both the columns and the nominal current, so that emission compares a
    // section with its own nominal value.
    r->key = TriodeKeyFigures(m, d.section, d.section == 2 ? app.s.dblQTTIa2Nom : app.s.dblQTTIa1Nom);
  } else {
    for (const auto& label : kPentodeResults) r->quickTest.push_back({label.name, app.qtp.*label.text});
    r->key = PentodeKeyFigures(m, app.s.dblQTPIaNom);
  }
  return r;
}

Status RestoreRecord(App& app, const TubeRecord& r, Into into) {
  if (static_cast<int>(r.points.size()) > kMaxMeasuredPoints)
    return Fail("the record holds more points than the measurement matrix");
  if (into == Into::Current) {
    const auto read = ApplySetupFileText(app, r.setup);
    if (!read) return Fail("its set-up was refused: " + read.error());
    if (*read == SetupRead::loadedWithQuickTest) {
      QTT_UpdateFields(app);
      QTP_UpdateFields(app);
    }
  }
  // Stored curves are labelled with the record's own stepping values, as
  // Store labels them with those they were measured with.
  std::optional<SetupStepping> stepping;
  if (into == Into::Stored) {
    // For stored curves the set-up is only read for its stepping, and the current settings stay.
    // It is parsed before the matrix is touched, so a refused text leaves the stored curves in
    // place.
    auto read = SteppingOfSetupText(r.setup);
    if (!read) return Fail("its set-up was refused: " + read.error());
    stepping = std::move(*read);
  }
  MeasMatrix& mx = app.s.dblMeasMX;
  const int start = into == Into::Current ? kMeasRegion : kStoredRegion;
  PutPointsInRegion(mx, start, r.points);
  // The fits are emptied whichever region receives the points.
  PutPointsInRegion(mx, kFitRegion, std::vector<MeasuredPoint>{});
  // Empty regions begin with the end marker, as a reset leaves them.
  if (r.points.empty()) mx(start, kColCurve) = kEndMarker;
  mx(kFitRegion, kColCurve) = kEndMarker;
  if (stepping) {
    app.s.strStoredNameVar2 = stepping->name;
    // Clearing first matters when the new list is shorter: three values over five old ones leave
    // zeros in slots 3 and 4. Values beyond the array's size are dropped.
    app.s.dblStoredVar2.fill(0);
    for (std::size_t k = 0; k < stepping->values.size() && k < app.s.dblStoredVar2.size(); ++k)
      app.s.dblStoredVar2[k] = stepping->values[k];
  }
  return Status::Ok();
}

}  // namespace kx::library
