#include "batch/BatchRun.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/App.h"
#include "app/MeasMatrix.h"
#include "app/NumberText.h"
#include "app/State.h"
#include "batch/BatchAdapters.h"
#include "batch/Grading.h"
#include "batch/LibraryCommands.h"
#include "batch/ModelRun.h"
#include "batch/OutputChecks.h"
#include "batch/ReportCommand.h"
#include "batch/ResultPrinting.h"
#include "batch/RunChecks.h"
#include "batch/Signals.h"
#include "export/DataFiles.h"
#include "graph/PlotExport.h"
#include "graph/PlotRenderer.h"
#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "protocol/Circuit.h"
#include "quicktest/QuickTest.h"

namespace kx::batch {

namespace {

// Characters still arriving after a fault (a noisy line) would be read as
// the echo of the heater command: what is waiting is read and dropped until
// the line has been quiet for a moment - for a few seconds of noise at most.
constexpr double kQuietSeconds = 0.2;
constexpr double kMostNoiseSeconds = 3.0;

void drainLine(App& app) {
  if (!app.port.isOpen() && !app.port.open(app.s.intCOMport)) return;
  const double giveUp = app.clock.now() + kMostNoiseSeconds;
  char c = 0;
  while (app.clock.now() < giveUp && app.port.waitForByte(kQuietSeconds) && app.port.readByte(c)) {
  }
}

// After a link fault the window leaves the instrument as it is: there is a
// user in front of it. Nobody watches a batch run, so one attempt is made to
// switch the heater off: once the line is quiet, the escape drops whatever
// part of a command the instrument holds, then the heater command for 0 V
// follows. The attempt's own messages are not the window's; only its failure
// is told.
void switchHeaterOffAfterFault(App& app, BatchDialogs& dialogs, const std::string& device) {
  dialogs.quiet = true;
  dialogs.held.clear();
  drainLine(app);
  SndEsc(app);
  app.pump.sleepMs(100);
  bool fault = false;
  SetFilament(app, 0.0, fault);
  dialogs.quiet = false;
  if (fault) {
    const std::string why = dialogs.held.empty() ? "" : ": " + dialogs.held.front();
    // The device as it was given: the one to go and look at.
    Report("the heater of the instrument on " + device + " could not be switched off" + why);
  }
}

// One line when the run met the compliance limit (its last point included):
// the currents of that point and after it were limited by the instrument, not
// drawn by the tube.
void reportCompliance(const App& app, BatchPump& pump) {
  pump.noteCompliance();
  const int row = pump.complianceRow;
  if (row < 0) return;
  const AppState& s = app.s;
  std::string text =
      "the compliance limit (" + ShortForm(circuit::ComplianceLimitMa(s.cboCompliance)) + " mA) was reached";
  for (const CurveSpan& c : WalkRegion(s.dblMeasMX, kMeasRegion)) {
    if (row < c.first || row > c.last) continue;
    const MeasMatrix& mx = s.dblMeasMX;
    const auto value = [&](int col) { return ShortForm(Decimals(mx(row, col), 2)); };
    text += ", first at curve " + std::to_string(c.ordinal) + " point " + std::to_string(row - c.first + 1) +
            " (Va " + value(kColVa) + " V, Vs " + value(kColVs) + " V, Vg " + value(kColVg) + " V, Vf " +
            value(kColVf) + " V; Ia " + value(kColIa) + " mA, Is " + value(kColIs) + " mA)";
  }
  Report(text);
}

// The exit status of a run that ends at this step; none: it goes on.
using EarlyEnd = std::optional<int>;

// Before anything is measured: a signal from here on ends the run as
// "Abort !" would, the output files can be written, the host has its drawing
// surface.
EarlyEnd startRun(const OutputFiles& outputs, int plotWidth, int plotHeight, Host& host) {
  // First of all, so that a signal at any later point ends the run as
  // "Abort !" would, with status 130.
  InstallSignalHandlers();
  if (!CheckOutputs(outputs, host.canWriteSvg())) return kExitUsage;
  if (Interrupted()) return kExitInterrupted;
  host.start();
  host.setPlotSize(plotWidth, plotHeight);
  return std::nullopt;
}

// The library of a run that `keeps` is opened before anything is measured,
// as the output files are checked: a long run must not end with nowhere to
// keep it.
EarlyEnd openLibraryToKeepIn(const InstrumentRunArgs& args, bool keeps,
                             std::unique_ptr<library::Library>& lib) {
  if (keeps && !(lib = OpenLibraryOf(args))) return Interrupted() ? kExitInterrupted : kExitUsage;
  return std::nullopt;
}

// One run on the instrument: the program as the windows start it, without
// its windows, from the set-up's loading to the heater switched off and the
// port closed.
class InstrumentRun {
 public:
  InstrumentRun(const InstrumentRunArgs& args, Host& host, ProgressLine& progress)
      : args_(args),
        progress_(progress),
        port_(host.makePort(args.port)),
        app_(dialogs_, pump_, host.clock(), host.canvas(), port_) {
    dialogs_.progress = &progress;
    pump_.progress = &progress;
    if (args.port.simulate) app_.simulated = SourceOf(args);
    pump_.app = &app_;
  }

  App& app() { return app_; }
  BatchPump& pump() { return pump_; }
  bool linkFault() const { return linkFault_; }

  // Start-up, the port of --port, the set-up file.
  EarlyEnd loadSetup() {
    if (Interrupted()) return kExitInterrupted;
    Form1_Load(app_);
    app_.s.intCOMport = static_cast<int16>(args_.port.portNumber);
    if (Interrupted()) return kExitInterrupted;
    if (!LoadSetupFromPath(app_, args_.setup)) return Interrupted() ? kExitInterrupted : kExitUsage;
    return std::nullopt;
  }

  // Every long operation tells how it ended; a link fault in any of them,
  // the abort on a signal included, is remembered.
  Outcome note(Outcome o) {
    linkFault_ = linkFault_ || o == Outcome::LinkFault;
    return o;
  }
  std::function<Outcome(Outcome)> noting() {
    return [this](Outcome o) { return note(o); };
  }

  // Supply check and heater ramp, as the start button does them.
  bool rampHeaterUp() { return note(cmdMeasStart_Click(app_)) == Outcome::Completed; }

  void switchHeaterOff() {
    if (app_.s.intMeasStat == MeasStat::Ready) note(cmdMeasStop_Click(app_));
  }

  // Heater off and port closed however the run ended. A link fault decides
  // the status over everything else: the instrument's state is unknown.
  // Then a signal: whatever failed after it (a save into a FIFO nobody
  // reads, cut short) failed because the run was told to end.
  int finish(int status) {
    progress_.finish();
    switchHeaterOff();
    linkFault_ = linkFault_ || pump_.linkFault;
    if (linkFault_ && port_.answered) switchHeaterOffAfterFault(app_, dialogs_, args_.device);
    CloseComPort(app_);
    if (linkFault_) return kExitLinkFault;
    if (Interrupted()) return kExitInterrupted;
    return status;
  }

 private:
  const InstrumentRunArgs& args_;
  ProgressLine& progress_;
  BatchDialogs dialogs_;
  BatchPump pump_;
  WatchedPort port_;
  App app_;
  bool linkFault_ = false;
};

// The family of curves: the run, then the redraw after it. The run itself
// draws without fits, so the fitted curves (and the final picture for
// --plot) come from the redraw.
void measureFamily(InstrumentRun& run) {
  App& app = run.app();
  run.note(cmdMeasStart_Click(app));  // heater on: the run
  reportCompliance(app, run.pump());
  DrawPicture(app);
  // The heater goes off before the files are written: writing into a FIFO
  // or a slow pipe may wait, and the tube needs no heating for it.
  run.switchHeaterOff();
}

// The files asked for; false when one could not be written. After a link
// fault in the run (`partial`) the points measured before it are kept, and
// written too: the status 1 tells that the family is not complete. A file
// with no point at all (list, block) is not written.
bool writeOutputs(App& app, const MeasureArgs& args, bool partial) {
  bool ok = true;
  app.saveData.Option1.fill(false);
  app.saveData.Option1[static_cast<std::size_t>(args.param)] = true;
  app.saveData.chkAddText = args.addText;
  const bool any = !WalkRegion(app.s.dblMeasMX, kMeasRegion).empty();
  if (!partial || any) {
    if (!args.matrix.empty()) ok = SaveMeasMXToPath(app, args.matrix) && ok;
    if (!args.list.empty()) ok = SaveDataListToPath(app, args.list) && ok;
    if (!args.block.empty()) ok = SaveDataBlockToPath(app, args.block) && ok;
    if (!args.csv.empty()) ok = SaveCsvToPath(app, args.csv) && ok;
    if (!args.csvFit.empty()) ok = SaveCsvFitToPath(app, args.csvFit) && ok;
    if (!args.plot.empty()) ok = SavePlotToPath(app, args.plot) && ok;
  }
  return ok;
}

// The keep of a family: only a whole family is kept, an incomplete one
// would be matched as a weaker tube. True when there is nothing to keep.
bool keepFamily(App& app, library::Library* lib, const MeasureArgs& args, bool partial,
                const std::optional<library::FittedModel>& fitted) {
  return !lib || partial || Interrupted() || KeepRun(app, *lib, args, false, fitted);
}

// The quick test, from the window of its kind.
void runQuickTest(InstrumentRun& run, QuickTestKind kind) {
  App& app = run.app();
  app.s.intQTtype = kind;
  cmdQT_Click(app);
  run.note(kind == kQuickTestTriode ? QTT_cmdTest_Click(app) : QTP_cmdTest_Click(app));
}

void printQuickTest(const App& app, const QuickTestArgs& args) {
  if (args.kind == kQuickTestTriode) {
    PrintTriode(app.qtt, args.tsv);
  } else {
    PrintPentode(app.qtp, args.tsv);
  }
  std::fflush(stdout);
}

}  // namespace

int RunMeasure(const MeasureArgs& args, Host& host) {
  if (const EarlyEnd end = startRun(OutputsOf(args), args.plotWidth, args.plotHeight, host)) return *end;
  ProgressLine progress(stderr, !args.quiet && StderrIsTerminal());
  std::unique_ptr<library::Library> lib;
  if (const EarlyEnd end = openLibraryToKeepIn(args, !args.label.empty(), lib)) return *end;
  InstrumentRun run(args, host, progress);
  if (const EarlyEnd end = run.loadSetup()) return *end;
  App& app = run.app();

  if (Interrupted()) return run.finish(kExitInterrupted);  // nothing sent yet
  if (const Status checked = CheckMeasureRun(app.s, args); !checked) {
    Report(args.setup + ": " + checked.error());
    return run.finish(kExitUsage);  // nothing sent yet
  }
  if (!run.rampHeaterUp()) return run.finish(kExitLinkFault);
  measureFamily(run);
  const bool partial = run.linkFault();
  const bool ok = writeOutputs(app, args, partial);
  // The model of the family just measured, unless the run was cut short;
  // fitted before the keep so that the record carries it.
  std::optional<library::FittedModel> fitted;
  int fitStatus = kExitOk;
  if (args.model && ok && !partial && !Interrupted()) fitStatus = FitMeasurement(app.s, args, &fitted);
  const bool kept = keepFamily(app, lib.get(), args, partial, fitted);
  return run.finish(!ok ? kExitUsage : !kept ? kExitNotKept : fitStatus);
}

int RunQuickTest(const QuickTestArgs& args, Host& host) {
  if (const EarlyEnd end =
          startRun({{"the set-up file", args.setup}, {}}, kDefaultPlotWidth, kDefaultPlotHeight, host))
    return *end;
  ProgressLine progress(stderr, !args.quiet && StderrIsTerminal());
  std::unique_ptr<library::Library> lib;
  if (const EarlyEnd end = openLibraryToKeepIn(args, !args.label.empty() || args.repeat, lib)) return *end;
  InstrumentRun run(args, host, progress);
  if (const EarlyEnd end = run.loadSetup()) return *end;
  App& app = run.app();

  if (Interrupted()) return run.finish(kExitInterrupted);  // nothing sent yet
  // A box of tubes: each its own ramp, test and keep.
  if (args.repeat) return run.finish(GradeTubes(app, *lib, args, std::cin, run.noting()));
  if (!run.rampHeaterUp()) return run.finish(kExitLinkFault);
  runQuickTest(run, args.kind);
  if (run.linkFault()) return run.finish(kExitLinkFault);
  reportCompliance(app, run.pump());
  printQuickTest(app, args);
  // The heater goes off before the keep, which may wait for another
  // program's lock on the library.
  if (lib) run.switchHeaterOff();
  if (lib && !Interrupted() && !KeepRun(app, *lib, args, true)) return run.finish(kExitNotKept);
  return run.finish(kExitOk);
}

int RunBatch(const ModeArgs& args, Host& host) {
  struct Runner {
    Host& host;
    int operator()(const WindowArgs&) const { return kExitUsage; }  // no batch mode
    int operator()(const MeasureArgs& a) const { return RunMeasure(a, host); }
    int operator()(const QuickTestArgs& a) const { return RunQuickTest(a, host); }
    int operator()(const ModelArgs& a) const { return RunModel(a); }  // no instrument
    int operator()(const LibraryArgs& a) const { return RunLibraryMode(a, host); }
    int operator()(const MatchArgs& a) const { return RunMatchMode(a, host); }
    int operator()(const ReportArgs& a) const { return RunReportMode(a, host); }
  };
  return std::visit(Runner{host}, args);
}

}  // namespace kx::batch
