#include "batch/BatchRun.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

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

}  // namespace

int RunBatch(Mode mode, const Args& args, Host& host) {
  if (mode == Mode::model) return RunModel(args);  // no instrument
  if (mode == Mode::library || mode == Mode::match) return RunLibraryMode(mode, args, host);
  if (mode == Mode::report) return RunReportMode(args, host);
  // First of all, so that a signal at any later point ends the run as
  // "Abort !" would, with status 130.
  InstallSignalHandlers();
  const bool measure = mode == Mode::measure;
  const PortChoice& choice = args.port;
  if (!CheckOutputs(args, host.canWriteSvg())) return kExitUsage;
  if (Interrupted()) return kExitInterrupted;

  host.start();
  host.setPlotSize(args.plotWidth, args.plotHeight);
  ProgressLine progress(stderr, !args.quiet && StderrIsTerminal());
  // The library is opened before anything is measured, as the output files
  // are checked: a long run must not end with nowhere to keep it.
  std::unique_ptr<library::Library> lib;
  if ((!args.label.empty() || args.repeat) && !(lib = OpenLibraryOf(args)))
    return Interrupted() ? kExitInterrupted : kExitUsage;
  BatchDialogs dialogs;
  dialogs.progress = &progress;
  BatchPump pump;
  pump.progress = &progress;
  WatchedPort port(host.makePort(choice));
  App app(dialogs, pump, host.clock(), host.canvas(), port);
  if (choice.simulate) app.simulated = SourceOf(args);
  pump.app = &app;
  if (Interrupted()) return kExitInterrupted;

  Form1_Load(app);
  app.s.intCOMport = static_cast<int16>(choice.portNumber);
  if (Interrupted()) return kExitInterrupted;
  if (!LoadSetupFromPath(app, args.setup)) return Interrupted() ? kExitInterrupted : kExitUsage;

  // Every long operation tells how it ended; a link fault in any of them,
  // the abort on a signal included, is remembered.
  bool linkFault = false;
  auto note = [&](Outcome o) {
    linkFault = linkFault || o == Outcome::LinkFault;
    return o;
  };
  // Heater off and port closed however the run ended. A link fault decides
  // the status over everything else: the instrument's state is unknown.
  // Then a signal: whatever failed after it (a save into a FIFO nobody
  // reads, cut short) failed because the run was told to end.
  auto finish = [&](int status) {
    progress.finish();
    if (app.s.intMeasStat == MeasStat::Ready) note(cmdMeasStop_Click(app));
    linkFault = linkFault || pump.linkFault;
    if (linkFault && port.answered) switchHeaterOffAfterFault(app, dialogs, args.device);
    CloseComPort(app);
    if (linkFault) return kExitLinkFault;
    if (Interrupted()) return kExitInterrupted;
    return status;
  };

  if (Interrupted()) return finish(kExitInterrupted);  // nothing sent yet
  if (measure) {
    if (const Status run = CheckMeasureRun(app.s, args); !run) {
      Report(args.setup + ": " + run.error());
      return finish(kExitUsage);  // nothing sent yet
    }
  }

  // A box of tubes: each its own ramp, test and keep.
  if (!measure && args.repeat) return finish(GradeTubes(app, *lib, args, std::cin, note));

  // Supply check and heater ramp, as the start button does them.
  if (note(cmdMeasStart_Click(app)) != Outcome::Completed) return finish(kExitLinkFault);

  if (measure) {
    note(cmdMeasStart_Click(app));  // heater on: the run
    reportCompliance(app, pump);
    // The redraw after the run: the run itself draws without fits, so the
    // fitted curves (and the final picture for --plot) come from this one.
    DrawPicture(app);
    // The heater goes off before the files are written: writing into a FIFO
    // or a slow pipe may wait, and the tube needs no heating for it.
    if (app.s.intMeasStat == MeasStat::Ready) note(cmdMeasStop_Click(app));
    bool ok = true;
    app.saveData.Option1.fill(false);
    app.saveData.Option1[static_cast<std::size_t>(args.param)] = true;
    app.saveData.chkAddText = args.addText;
    // After a link fault in the run the points measured before it are kept,
    // and written too: the status 1 tells that the family is not complete.
    // A file with no point at all (list, block) is not written.
    const bool any = !WalkRegion(app.s.dblMeasMX, kMeasRegion).empty();
    const bool partial = linkFault;
    if (!partial || any) {
      if (!args.matrix.empty()) ok = SaveMeasMXToPath(app, args.matrix) && ok;
      if (!args.list.empty()) ok = SaveDataListToPath(app, args.list) && ok;
      if (!args.block.empty()) ok = SaveDataBlockToPath(app, args.block) && ok;
      if (!args.csv.empty()) ok = SaveCsvToPath(app, args.csv) && ok;
      if (!args.csvFit.empty()) ok = SaveCsvFitToPath(app, args.csvFit) && ok;
      if (!args.plot.empty()) ok = SavePlotToPath(app, args.plot) && ok;
    }
    // Only a whole family is kept: an incomplete one would be matched as a
    // weaker tube.
    // The model of the family just measured, unless the run was cut short;
    // fitted before the keep so that the record carries it.
    std::optional<library::FittedModel> fitted;
    int fitStatus = kExitOk;
    if (!args.model.empty() && ok && !partial && !Interrupted())
      fitStatus = FitMeasurement(app.s, args, &fitted);
    const bool kept = !lib || partial || Interrupted() || KeepRun(app, *lib, args, false, fitted);
    return finish(!ok ? kExitUsage : !kept ? kExitNotKept : fitStatus);
  }

  // Quick test, from the window of its kind.
  app.s.intQTtype = args.kind == "triode" ? 1 : 2;
  cmdQT_Click(app);
  note(args.kind == "triode" ? QTT_cmdTest_Click(app) : QTP_cmdTest_Click(app));
  if (linkFault) return finish(kExitLinkFault);
  reportCompliance(app, pump);
  if (args.kind == "triode") {
    PrintTriode(app.qtt, args.tsv);
  } else {
    PrintPentode(app.qtp, args.tsv);
  }
  std::fflush(stdout);
  // The heater goes off before the keep, which may wait for another
  // program's lock on the library.
  if (lib && app.s.intMeasStat == MeasStat::Ready) note(cmdMeasStop_Click(app));
  if (lib && !Interrupted() && !KeepRun(app, *lib, args, true)) return finish(kExitNotKept);
  return finish(kExitOk);
}

}  // namespace kx::batch
