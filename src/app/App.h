#pragma once
// The program's context: the state record, the small windows' models and the
// interfaces to the outside world. Every procedure of the program takes it.

#include <string>

#include "app/Interfaces.h"
#include "app/Panels.h"
#include "app/State.h"

namespace kx {

struct App;

// What a run measured, for the journal that keeps every measurement.
enum class Measured { Curves, QuickTest };

// Told at the end of every run that measured points (finished, aborted or
// ended by a fault) and of every quick test, once the instrument is left
// safe; it keeps what was measured. The windows and the batch runs install
// one; none by default.
class MeasurementJournal {
 public:
  virtual ~MeasurementJournal() = default;
  virtual void measured(App& app, Measured what) = 0;
};

struct App {
  App(Dialogs& d, EventPump& p, Clock& c, Canvas& cv, SerialPort& sp)
      : dlg(d), pump(p), clock(c), canvas(cv), port(sp) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  AppState s;
  ComPanel com;
  CalPanel cal;
  PinPanel pin;
  QTTriodePanel qtt;
  QTPentodePanel qtp;
  SaveDataPanel saveData;
  SavePlotPanel savePlot;
  ModelPanel model;

  Dialogs& dlg;
  EventPump& pump;
  Clock& clock;
  Canvas& canvas;
  SerialPort& port;
  MeasurementJournal* journal = nullptr;
  // "simulated 12AX7" when the instrument is the built-in simulator, else
  // empty: the graph, its saved pictures and the model files say so.
  std::string simulated;
};

// Whether the current measurement may be replaced: curves nobody has kept
// (no data file or library record written since they were measured) are only
// thrown away after a Yes to the question.
bool MayReplaceMeasurement(App& app, const std::string& question);

}  // namespace kx
