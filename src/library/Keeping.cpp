/*
 * Stores a captured measurement in a library, and turns a stored record back into a data file by
 * restoring it into a temporary App that the ordinary savers then write from.
 */
#include "library/Keeping.h"

#include <memory>

#include "export/DataFiles.h"

namespace kx::library {

Result<TubeRecord> KeepMeasurement(App& app, Library& lib, const KeepDetails& details, bool quickTest) {
  auto record = quickTest ? CaptureQuickTest(app, details) : CaptureCurves(app, details);
  if (!record) return record;
  // keep() works on this very record: it trims type and label, fills in an empty time and sets the
  // new id, so the caller gets them back.
  if (const Status kept = lib.keep(*record); !kept) return Fail(kept.error());
  // Comes after the keep, so curves the library refused do not count as kept; a quick test leaves
  // their mark alone.
  if (!quickTest) MarkMeasurementKept(app.s);
  return record;
}

bool ExportRecord(App& like, const TubeRecord& r, const std::string& path, MeasuredFormat format) {
  // An empty data file would read back as a measurement of nothing.
  if (r.points.empty()) {
    like.dlg.warning("Record " + std::to_string(r.id) + " holds no measured points; " + path +
                     " was not written.");
    return false;
  }
  auto scratch = std::make_unique<App>(like.dlg, like.pump, like.clock, like.canvas, like.port);
  if (const Status restored = RestoreRecord(*scratch, r, Into::Current); !restored) {
    like.dlg.warning("Record " + std::to_string(r.id) + " was not written: " + restored.error());
    return false;
  }
  return format == MeasuredFormat::MeasMatrix ? SaveMeasMXToPath(*scratch, path)
                                              : SaveCsvToPath(*scratch, path);
}

}  // namespace kx::library
