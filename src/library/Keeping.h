#pragma once
// Keeping the program's measurement in a library, and writing a kept record
// out as the program's data files.

#include <string>

#include "app/App.h"
#include "export/DataReader.h"
#include "library/Capture.h"
#include "library/Library.h"

namespace kx::library {

// Keeps the current curves (or the last quick test) as a record; the curves
// then count as kept. The reason when there is nothing to keep or the
// library refuses it.
Result<TubeRecord> KeepMeasurement(App& app, Library& lib, const KeepDetails& details, bool quickTest);

// Writes the record as a data file of the program in the given format,
// whatever the name ends in. The file is made from a program state of its
// own, so the program's measurement stays as it is; `like` lends it the
// dialogs (which tell a failure) and the rest. A record without points is
// refused: there is nothing to write.
bool ExportRecord(App& like, const TubeRecord& r, const std::string& path, MeasuredFormat format);

}  // namespace kx::library
