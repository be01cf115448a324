#include "export/DataFiles.h"

#include <algorithm>
#include <vector>

#include "app/App.h"
#include "app/FileIO.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "export/DataReader.h"
#include "graph/Fitting.h"
#include "graph/PlotRenderer.h"
#include "protocol/Circuit.h"

namespace kx {

namespace {

const char* const kDataFilter = "Kathrix datafile (*.kxd)|*.kxd";
const char* const kCsvFilter = "CSV file (*.csv)|*.csv";
const char* const kNoData = "Error, There is no data to be saved";
const char* const kEol = "\r\n";

// What the parameter options of the Save Data window select.
struct Quantity {
  int startRow;
  int column;
  const char* caption;
};

Quantity ChosenQuantity(const AppState& s, const SaveDataPanel& saveData) {
  const auto& opt = saveData.Option1;
  int index = static_cast<int>(opt.size()) - 1;  // none selected: the last one
  for (int i = 0; i < static_cast<int>(opt.size()); ++i)
    if (opt[static_cast<std::size_t>(i)]) {
      index = i;
      break;
    }
  switch (index) {
    case 0:
      return {kMeasRegion, kColIa, "Ia (mA)"};
    case 1:
      return {kMeasRegion, kColIs, "Is (mA)"};
    case 2:
      return {kFitRegion, kColIa, "Ia fit (mA)"};
    case 3:
      return {kFitRegion, kColIs, "dIa/dV (mA/V)"};
    case 4:
      return {kFitRegion, FitDvDiaColumn(s), "dV/dIa (V/mA)"};
    case 5:
      return {kStoredRegion, kColIa, "Ia stored (mA)"};
    default:
      return {kStoredRegion, kColIs, "Is stored (mA)"};
  }
}

// A value as the data files write it: cut to `decimals` by flooring, a blank
// or the minus sign before it, one blank after it.
std::string Num(double v, int decimals) { return FilePrintForm(Decimals(v, decimals)); }

// The X column in use, kept inside the voltage columns so that a damaged
// state can never index outside the matrix.
int XColumn(const AppState& s) { return std::clamp<int>(s.intXaxisCol, kColVf, kColVa); }

// The label line of a curve: the stored copy is labelled with the steps it was
// measured with, not with those of the measurement that followed.
std::string SteppingLabel(const AppState& s, const Quantity& q, int ordinal) {
  const SteppingLabels steps = SteppingOf(s, q.startRow);
  std::string label = steps.name + " = ";
  if (const double* v = steps.value(ordinal)) label += Num(*v, 1);
  return label + " V";
}

std::string QuantityHeader(const AppState& s, const Quantity& q) {
  return TextLine().add(" " + s.lblNameVar1 + " (V)  ").tab(16).add(q.caption).str() + kEol;
}

bool Write(Dialogs& dlg, const std::string& path, const std::string& text) {
  const Status written = WriteFileAtomically(path, text);
  if (written) return true;
  dlg.warning("The data file \"" + path + "\" could not be written: " + written.error());
  return false;
}

std::string MeasMXText(const AppState& s) {
  const MeasMatrix& mx = s.dblMeasMX;
  std::string text =
      "Point    Curve     Ia (mA)        Is (mA)       Vg (V)"
      "          Va (V)         Vs (V)         Vf (V)";
  text += kEol;
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion)) {
    for (int r = c.first; r <= c.last; ++r) {
      TextLine line;
      line.tab(1).add(std::to_string(r - c.first + 1));
      line.tab(10).add(std::to_string(c.ordinal));
      line.tab(20).add(Num(mx(r, kColIa), 2));
      line.tab(35).add(Num(mx(r, kColIs), 2));
      line.tab(50).add(Num(mx(r, kColVg), 2));
      line.tab(65).add(Num(mx(r, kColVa), 2));
      line.tab(80).add(Num(mx(r, kColVs), 2));
      line.tab(95).add(Num(mx(r, kColVf), 2));
      text += line.str() + kEol;
    }
  }
  return text;
}

// Each curve is written from its own rows, so a curve shorter than the others
// (an aborted sweep) neither shifts the following curves nor pulls in rows
// that were never measured.
std::string ListText(const AppState& s, bool addText, const Quantity& q,
                     const std::vector<CurveSpan>& curves) {
  const MeasMatrix& mx = s.dblMeasMX;
  const int xCol = XColumn(s);
  std::string text;
  if (addText) text += QuantityHeader(s, q) + " " + kEol;
  for (const CurveSpan& c : curves) {
    if (addText) text += " " + SteppingLabel(s, q, c.ordinal) + kEol;
    for (int r = c.first; r <= c.last; ++r)
      text += TextLine().add(Num(mx(r, xCol), 2)).nextZone().add(Num(mx(r, q.column), 2)).str() + kEol;
    text += std::string(" ") + kEol;
  }
  return text;
}

// One column per curve, one line per point. Where a curve has fewer points
// than the longest, its cells of the missing points stay blank; the X value
// of a line comes from the first curve that has that point.
std::string BlockText(const AppState& s, bool addText, const Quantity& q,
                      const std::vector<CurveSpan>& curves) {
  const MeasMatrix& mx = s.dblMeasMX;
  const int xCol = XColumn(s);
  std::string text;
  if (addText) {
    text += QuantityHeader(s, q);
    TextLine labels;
    for (const CurveSpan& c : curves)
      labels.tab(static_cast<std::size_t>(15 * c.ordinal + 1)).add(SteppingLabel(s, q, c.ordinal));
    text += labels.add(" ").str() + kEol;
  }
  int points = 0;
  for (const CurveSpan& c : curves) points = std::max(points, c.points());
  for (int p = 0; p < points; ++p) {
    TextLine line;
    for (const CurveSpan& c : curves)
      if (p < c.points()) {
        line.add(Num(mx(c.first + p, xCol), 2) + "  ");
        break;
      }
    for (const CurveSpan& c : curves) {
      line.tab(static_cast<std::size_t>(15 * c.ordinal));
      if (p < c.points()) line.add(Num(mx(c.first + p, q.column), 2));
    }
    text += line.add(" ").str() + kEol;
  }
  return text;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// The CSV files' heading of the stepping value's column.
std::string SteppingHeading(const AppState& s) {
  return CsvField(s.lblNameVar2.empty() ? "Stepping value (V)" : "Stepping " + s.lblNameVar2 + " (V)");
}

std::string CsvText(const AppState& s) {
  const MeasMatrix& mx = s.dblMeasMX;
  std::string text = "Curve,Point," + SteppingHeading(s) + ",Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA)";
  for (const char* extra : kCsvExtraFields) text += std::string(",") + extra;
  text += kEol;
  const SteppingLabels labels = SteppingOf(s, kMeasRegion);
  // The "+Vg mode" types drive the grid from the screen output: the screen
  // columns hold the positive grid and the grid current.
  const bool positiveGrid = IsPositiveGridType(s.intMeasType);
  const double limitMa = circuit::ComplianceLimitMa(s.cboCompliance);
  for (const CurveSpan& c : WalkRegion(mx, kMeasRegion)) {
    const double* step = labels.value(c.ordinal);
    const std::string stepValue = step ? ExactForm(*step) : "";
    for (int r = c.first; r <= c.last; ++r) {
      text += std::to_string(c.ordinal) + "," + std::to_string(r - c.first + 1) + "," + stepValue;
      for (int col : {kColVa, kColVs, kColVg, kColVf, kColIa, kColIs}) text += "," + ExactForm(mx(r, col));
      const double grid =
          AppliedGridVolts(mx(r, kColVg), s.dblCalVar[6]) + (positiveGrid ? mx(r, kColVs) : 0.0);
      text += "," + ExactForm(grid);
      text += WithinCompliance(mx(r, kColIa), mx(r, kColIs), limitMa) ? ",1" : ",0";
      text += "," + (positiveGrid ? ExactForm(mx(r, kColIs)) : std::string());
      text += kEol;
    }
  }
  return text;
}

const char* VoltageName(int col) {
  switch (col) {
    case kColVa:
      return "Va (V)";
    case kColVs:
      return "Vs (V)";
    case kColVg:
      return "Vg (V)";
    default:
      return "Vf (V)";
  }
}

// The fitted curves at full precision: the fitted Ia, its slope dIa/dV and
// the slope's reciprocal dV/dIa at each point of the fit.
std::string FitCsvText(const AppState& s) {
  const MeasMatrix& mx = s.dblMeasMX;
  const int xCol = XColumn(s);
  std::string text = "Curve,Point," + SteppingHeading(s) + "," + VoltageName(xCol) +
                     ",Ia fit (mA),dIa/dV (mA/V),dV/dIa (V/mA)" + kEol;
  const SteppingLabels labels = SteppingOf(s, kFitRegion);
  for (const CurveSpan& c : WalkRegion(mx, kFitRegion)) {
    const double* stepValue = labels.value(c.ordinal);
    for (int r = c.first; r <= c.last; ++r) {
      text += std::to_string(c.ordinal) + "," + std::to_string(r - c.first + 1) + "," +
              (stepValue ? ExactForm(*stepValue) : "") + "," + ExactForm(mx(r, xCol)) + "," +
              ExactForm(mx(r, kColIa)) + "," + ExactForm(mx(r, kColIs)) + "," +
              ExactForm(mx(r, FitDvDiaColumn(s))) + kEol;
    }
  }
  return text;
}

}  // namespace

void cmdSave_Click(App& app) {
  if (!app.saveData.loaded) {
    app.saveData = SaveDataPanel{};
    app.saveData.loaded = true;
    frmSaveData_Load(app);
  }
  app.saveData.visible = true;
}

void frmSaveData_Load(App& app) {
  app.saveData.Option1.fill(false);
  app.saveData.Option1[0] = true;
}

void frmSaveData_Unload(App& app) {
  app.saveData.loaded = false;
  app.saveData.visible = false;
}

void cmdSaveMeasMX_Click(App& app) {
  SaveMeasMX(app);
  frmSaveData_Unload(app);
}

void cmdSaveList_Click(App& app) {
  SaveDataList(app);
  frmSaveData_Unload(app);
}

void cmdSaveBlock_Click(App& app) {
  SaveDataBlock(app);
  frmSaveData_Unload(app);
}

void cmdSaveCsv_Click(App& app) {
  SaveCsv(app);
  frmSaveData_Unload(app);
}

void cmdSaveCsvFit_Click(App& app) {
  SaveCsvFit(app);
  frmSaveData_Unload(app);
}

void SaveCsvFit(App& app) {
  const std::string path = app.dlg.saveFileName(kCsvFilter);
  if (!path.empty()) SaveCsvFitToPath(app, path);
}

bool SaveCsvFitToPath(App& app, const std::string& path) {
  AppState& s = app.s;
  // The graph fits the curves only while it shows a fitted quantity; the
  // file asks for the fit whatever the graph shows, over the graph's X range
  // with the graph's degree.
  if (WalkRegion(s.dblMeasMX, kFitRegion).empty() && !WalkRegion(s.dblMeasMX, kMeasRegion).empty()) {
    if (const auto degree = FitDegree(s.txtDegree))
      FitCurves(app.s, kMeasRegion, *degree, s.dblXaxisMin, s.dblXaxisMax);
  }
  if (WalkRegion(s.dblMeasMX, kFitRegion).empty()) {
    app.dlg.warning(kNoData);
    return false;
  }
  return Write(app.dlg, path, FitCsvText(s));
}

void SaveMeasMX(App& app) {
  const std::string path = app.dlg.saveFileName(kDataFilter);
  if (!path.empty()) SaveMeasMXToPath(app, path);
}

void SaveDataList(App& app) {
  const std::string path = app.dlg.saveFileName(kDataFilter);
  if (!path.empty()) SaveDataListToPath(app, path);
}

void SaveDataBlock(App& app) {
  const std::string path = app.dlg.saveFileName(kDataFilter);
  if (!path.empty()) SaveDataBlockToPath(app, path);
}

void SaveCsv(App& app) {
  const std::string path = app.dlg.saveFileName(kCsvFilter);
  if (!path.empty()) SaveCsvToPath(app, path);
}

// A file written from the measurement keeps it.
bool Kept(AppState& s, bool written) {
  if (written) MarkMeasurementKept(s);
  return written;
}

// A file of one quantity keeps the measurement only when it holds measured
// curves: the fitted curves and the stored copy are not what was measured.
bool Kept(AppState& s, const Quantity& q, bool written) {
  return q.startRow == kMeasRegion ? Kept(s, written) : written;
}

bool SaveMeasMXToPath(App& app, const std::string& path) {
  return Kept(app.s, Write(app.dlg, path, MeasMXText(app.s)));
}

bool SaveDataListToPath(App& app, const std::string& path) {
  const Quantity q = ChosenQuantity(app.s, app.saveData);
  const auto curves = WalkRegion(app.s.dblMeasMX, q.startRow);
  if (curves.empty()) {
    app.dlg.warning(kNoData);
    return false;
  }
  const bool written = Write(app.dlg, path, ListText(app.s, app.saveData.chkAddText, q, curves));
  return Kept(app.s, q, written);
}

bool SaveDataBlockToPath(App& app, const std::string& path) {
  const Quantity q = ChosenQuantity(app.s, app.saveData);
  const auto curves = WalkRegion(app.s.dblMeasMX, q.startRow);
  if (curves.empty()) {
    app.dlg.warning(kNoData);
    return false;
  }
  const bool written = Write(app.dlg, path, BlockText(app.s, app.saveData.chkAddText, q, curves));
  return Kept(app.s, q, written);
}

bool SaveCsvToPath(App& app, const std::string& path) {
  return Kept(app.s, Write(app.dlg, path, CsvText(app.s)));
}

}  // namespace kx
