#include "library/Keeping.h"

#include <cctype>
#include <memory>

#include "export/DataFiles.h"

namespace kx::library {

std::optional<TubeRecord> KeepMeasurement(App& app, Library& lib, const KeepDetails& details, bool quickTest,
                                          std::string& error) {
  auto record = quickTest ? CaptureQuickTest(app, details, error) : CaptureCurves(app, details, error);
  if (!record || !lib.keep(*record, error)) return std::nullopt;
  if (!quickTest) MarkMeasurementKept(app.s);
  return record;
}

bool ExportRecord(App& like, const TubeRecord& r, const std::string& path) {
  auto scratch = std::make_unique<App>(like.dlg, like.pump, like.clock, like.canvas, like.port);
  std::string error;
  if (!RestoreRecord(*scratch, r, Into::Current, error)) {
    like.dlg.warning("Record " + std::to_string(r.id) + " was not written: " + error);
    return false;
  }
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".kxd" ? SaveMeasMXToPath(*scratch, path) : SaveCsvToPath(*scratch, path);
}

}  // namespace kx::library
