#pragma once
// The program's current measurement as a record to keep, and a kept record
// brought back into the program.

#include <optional>
#include <string>

#include "app/App.h"
#include "app/Result.h"
#include "library/Record.h"

namespace kx::library {

// What the user gives at a keep.
struct KeepDetails {
  std::string tube, label, notes;
  int section = 1;
  // The model fitted to these curves; when absent, the Model window's fit is
  // kept if it was made of the measurement as it stands.
  std::optional<FittedModel> model;
  // Where the data came from: the instrument's port, or "simulated 12AX7".
  std::string source = {};
  // A journal record (no label needed).
  bool recent = false;
};

// The measured curves of the current region with the set-up; the reason when
// nothing has been measured.
Result<TubeRecord> CaptureCurves(const App& app, const KeepDetails& details);
// The last quick test of the kind intQTtype names: its points, the texts of
// its window and the key figures of the section asked for (a triode's second
// section is the screen output's). The reason when no test has been run.
Result<TubeRecord> CaptureQuickTest(const App& app, const KeepDetails& details);

// Key figures from the quick-test points at full precision, by the same
// differences the windows show.
KeyFigures TriodeKeyFigures(const MeasMatrix& m, int section, double nominalMa);
KeyFigures PentodeKeyFigures(const MeasMatrix& m, double nominalMa);

// Where a record's curves go: the current measurement or the stored curves.
enum class Into { Current, Stored };
// Puts the record's points into the region (the fits are emptied). Into the
// current measurement its set-up is applied first, as a set-up file would
// be; a set-up that is refused leaves everything as it was and says why.
Status RestoreRecord(App& app, const TubeRecord& r, Into into);

}  // namespace kx::library
