// Fuzz target: the set-up file loader (LoadSetupFromPath).
//
// Input: the bytes of a set-up file. It is loaded into a program that holds a
// set-up of its own (every stored value differs from the start-up one).
//
// Invariants: a refused file leaves the whole state record as it was, shows
// one warning and nothing else, draws nothing and repaints nothing; a loaded
// file leaves a state the program can work with (a type 0..9, 1..21 stepping
// values, list selections inside their lists (a pin also none), finite numbers, shown
// pins inside the pin list) and can be saved again, and loading that saved
// file changes nothing more: what the loader took is what the writer stores;
// its sweep stays inside the current measurement's rows and the graph draws.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzApp.h"
#include "FuzzCheck.h"
#include "graph/PlotRenderer.h"
#include "program/MainWindowEvents.h"
#include "setup/SetupFile.h"
#include "setup/SweepComposer.h"
#include "support/RichSetup.h"

namespace {

using kx::fuzz::Num;

// A prepared set-up with a value other than the start-up one in every stored
// line, loaded the program's own way.
const kx::fuzz::Snapshot& PreparedProgram() {
  static const kx::fuzz::Snapshot snap = [] {
    auto t = kx::fuzz::StartedProgram().Fresh();
    kx::test::MakeRichSetup(t->app.s);
    const std::string path = (kx::fuzz::WorkDir() / "prepared.kxs").string();
    auto loaded = kx::fuzz::StartedProgram().Fresh();
    if (!kx::SaveSetupToPath(t->app, path) || !kx::LoadSetupFromPath(loaded->app, path)) {
      std::fprintf(stderr, "the prepared set-up does not save and load\n");
      std::abort();
    }
    return kx::fuzz::Snapshot::Of(loaded->app);
  }();
  return snap;
}

// The main window's lists always hold a selection; a pin may hold none (-1).
bool InList(int index, int entries) { return index >= 0 && index < entries; }
bool PinInList(int index, int entries) { return index >= -1 && index < entries; }

void CheckSane(const kx::AppState& s) {
  KX_CHECK(s.intMeasType >= 0 && s.intMeasType <= 9 && s.cboMeasType == s.intMeasType,
           "type " + std::to_string(s.intMeasType) + " list " + std::to_string(s.cboMeasType));
  KX_CHECK(s.intVar2Count >= 1 && s.intVar2Count <= 21, "stepping count " + std::to_string(s.intVar2Count));
  KX_CHECK(InList(s.cboIaRange, 9) && InList(s.cboIsRange, 9) && InList(s.cboAverage, 7) &&
               InList(s.cboCompliance, 9),
           "a range, averaging or compliance selection outside its list");
  KX_CHECK(InList(s.cboY1Var, 8) && InList(s.cboY2Var, 8) && InList(s.cboY1Marker, 5) &&
               InList(s.cboY2Marker, 5) && InList(s.cboY1Line, 5) && InList(s.cboY2Line, 5) &&
               InList(s.cboXScale, 2) && InList(s.cboY1Scale, 3) && InList(s.cboY2Scale, 4),
           "a graph selection outside its list");
  for (int i = 0; i < 13; ++i)
    KX_CHECK(PinInList(s.intPins[static_cast<std::size_t>(i)], 15), "pin entry " + std::to_string(i));
  const double values[] = {s.dblExtVheat,  s.dblVar1Start, s.dblVar1Stop, s.dblConst1,    s.dblConst2,
                           s.dblDelay,     s.dblXaxisMin,  s.dblXaxisMax, s.dblY1axisMin, s.dblY1axisMax,
                           s.dblY2axisMin, s.dblY2axisMax, s.dblQTTVa1,   s.dblQTTVa2,    s.dblQTTVg,
                           s.dblQTPVa,     s.dblQTPVs,     s.dblQTPVg,    s.dblQTPIaNom,  s.dblQTTIa1Nom};
  for (double v : values) KX_CHECK(std::isfinite(v), "a loaded value is " + Num(v));
  for (int k = 0; k < s.intVar2Count; ++k)
    KX_CHECK(std::isfinite(s.dblVar2[static_cast<std::size_t>(k)]), "stepping value " + std::to_string(k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kx::fuzz::Snapshot& prepared = PreparedProgram();
  const std::string path = (kx::fuzz::WorkDir() / "input.kxs").string();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    KX_CHECK(f.good(), "cannot write the input file");
  }

  auto t = prepared.Fresh();
  kx::App& app = t->app;
  const bool loaded = kx::LoadSetupFromPath(app, path);

  if (!loaded) {
    KX_CHECK(app.s == prepared.s, "a refused file changed the state record");
    KX_CHECK(t->dlg.shown.size() == 1 && t->dlg.shown[0].kind == "warning",
             std::to_string(t->dlg.shown.size()) + " messages for a refused file");
    KX_CHECK(t->dlg.shown[0].text.rfind("The set-up file \"" + path + "\"", 0) == 0,
             "the warning does not name the file: " + t->dlg.shown[0].text);
    KX_CHECK(t->canvas.ops.empty() && t->pump.repaints.empty(), "a refused file was drawn or shown");
    KX_CHECK(app.qtt.txtVa1 == prepared.panels.qtt.txtVa1 && app.qtp.txtVa == prepared.panels.qtp.txtVa,
             "a refused file changed a quick-test window");
    return 0;
  }

  for (const auto& shown : t->dlg.shown)
    KX_CHECK(shown.kind == "question" || shown.text == "switch of heater first!",
             "a loaded file showed: " + shown.text);
  CheckSane(app.s);

  // What was loaded saves again, and loading the saved file changes nothing.
  const std::string again = (kx::fuzz::WorkDir() / "again.kxs").string();
  t->dlg.clear();
  KX_CHECK(kx::SaveSetupToPath(app, again),
           "a loaded set-up cannot be saved: " + (t->dlg.shown.empty() ? "" : t->dlg.shown[0].text));
  const kx::AppState afterFirst = app.s;
  KX_CHECK(kx::LoadSetupFromPath(app, again),
           "the program refuses its own file: " + (t->dlg.shown.empty() ? "" : t->dlg.shown.back().text));
  KX_CHECK(app.s == afterFirst, "loading the saved copy of a loaded file changed the state");

  // The program works with the loaded set-up: its sweep stays in the rows of
  // the current measurement, and the graph draws at finite places.
  const kx::AppState beforeSweep = app.s;
  kx::ComposeMatrix(app);
  for (int r = kx::kStoredRegion; r < kx::kMatrixRows; ++r)
    for (int c = 0; c < kx::kMatrixCols; ++c)
      KX_CHECK(app.s.dblMeasMX(r, c) == beforeSweep.dblMeasMX(r, c),
               "the sweep wrote row " + std::to_string(r) + " outside the current measurement");
  for (int r = 0; r < kx::kStoredRegion; ++r) {
    const double curve = app.s.dblMeasMX(r, kx::kColCurve);
    KX_CHECK(curve == 0 || (curve <= -1 && curve >= -21 && curve == std::floor(curve)),
             "row " + std::to_string(r) + " has the curve number " + Num(curve));
    for (int c = kx::kColVf; c <= kx::kColVa && curve != 0; ++c)
      KX_CHECK(std::isfinite(app.s.dblMeasMX(r, c)),
               "set point " + Num(app.s.dblMeasMX(r, c)) + " in row " + std::to_string(r));
  }
  app.s = afterFirst;
  t->canvas.ops.clear();
  kx::DrawPicture(app);
  for (const auto& op : t->canvas.ops)
    KX_CHECK(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) && std::isfinite(op.y2),
             "drawn at " + Num(op.x1) + ", " + Num(op.y1) + " - " + Num(op.x2) + ", " + Num(op.y2) + " " +
                 kx::fuzz::Quoted(op.text));
  return 0;
}
