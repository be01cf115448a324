#include "program/OpenData.h"

#include "app/App.h"
#include "app/MeasMatrix.h"
#include "export/DataReader.h"
#include "graph/PlotRenderer.h"

namespace kx {

namespace {
const char* const kReplaceQuestion =
    "The curves measured last have not been saved. Opening the file replaces them. Go on?";
}  // namespace

void cmdOpenData_Click(App& app) {
  const std::string path = app.dlg.openFileName(kOpenDataFilter);
  if (path.empty()) return;
  const bool current =
      app.dlg.question("Open \"" + path +
                       "\" as the current measurement?\n(No: as the stored curves, to compare "
                       "with the measurement)");
  OpenDataFromPath(app, path, current ? DataInto::Current : DataInto::Stored);
}

bool OpenDataFromPath(App& app, const std::string& path, DataInto into) {
  DataReadError error;
  const auto data = ReadMeasuredFile(path, error);
  if (!data) {
    app.dlg.warning("The data file \"" + path + "\" was not read: " + error.text() +
                    ". Nothing has been changed.");
    return false;
  }
  AppState& s = app.s;
  if (into == DataInto::Current) {
    if (!MayReplaceMeasurement(app, kReplaceQuestion)) return false;
    PutIntoMatrix(*data, s.dblMeasMX);
    // What came from a file is kept there already.
    MarkMeasurementKept(s);
  } else {
    // Into the stored rows; the current measurement and its fits stay as
    // they are.
    PutPointsInRegion(s.dblMeasMX, kStoredRegion, data->points);
    // The file's own stepping values label the stored curves where it has them.
    s.strStoredNameVar2 = data->steppingName.empty() ? s.lblNameVar2 : data->steppingName;
    s.dblStoredVar2 = s.dblVar2;
    for (std::size_t k = 0; k < data->steppingValues.size() && k < s.dblStoredVar2.size(); ++k)
      s.dblStoredVar2[k] = data->steppingValues[k];
  }
  DrawPicture(app);
  return true;
}

}  // namespace kx
