#include "ui/Batch.h"

#include <QGuiApplication>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "app/Startup.h"
#include "export/DataFiles.h"
#include "graph/PlotExport.h"
#include "graph/PlotRenderer.h"
#include "instrument/Codec.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"
#include "quicktest/QuickTest.h"
#include "setup/SetupFile.h"
#include "sim/TubeModel.h"
#include "ui/QtCanvas.h"
#include "ui/QtPlatform.h"
#include "ui/UiHub.h"

namespace kx::ui {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onSignal(int) { gInterrupted = 1; }

constexpr int kExitOk = 0;
constexpr int kExitLinkFault = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

constexpr int16 kStateReady = 4;

// Every message box text goes to standard error, one line each; questions
// are answered Yes (a batch run has nobody to ask). While `quiet` is set the
// texts are only kept: the batch run's own attempts after a fault are not the
// window's messages.
class BatchDialogs : public Dialogs {
 public:
  void warning(const std::string& t) override { show(t); }
  bool question(const std::string& t) override {
    show(t);
    return true;
  }
  void message(const std::string& t) override { show(t); }
  std::string saveFileName(const std::string&) override { return ""; }
  std::string openFileName(const std::string&) override { return ""; }

  bool faultSeen = false;
  bool quiet = false;
  std::vector<std::string> held;

 private:
  void show(const std::string& t) {
    if (quiet) {
      held.push_back(t);
      return;
    }
    std::string line = t;
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (t == kFixConnectionMessage) faultSeen = true;
  }
};

// Events of a batch run: only a signal, which acts as "Abort !" would.
class BatchPump : public EventPump {
 public:
  App* app = nullptr;
  void processEvents() override { checkInterrupt(); }
  void sleepMs(int ms) override {
    checkInterrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void repaint(Window) override {}
  bool aborted = false;

 private:
  void checkInterrupt() {
    if (gInterrupted && !aborted && app) {
      aborted = true;
      cmdMeasStop_Click(*app);
    }
  }
};

// The port, noting whether the instrument ever answered: only then can its
// heater be on.
class WatchedPort : public SerialPort {
 public:
  explicit WatchedPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  bool open(int portNumber, std::string& error) override { return port_->open(portNumber, error); }
  void close() override { port_->close(); }
  bool isOpen() const override { return port_->isOpen(); }
  bool writeByte(char c) override { return port_->writeByte(c); }
  bool waitForByte(double timeoutSeconds) override { return port_->waitForByte(timeoutSeconds); }
  bool readByte(char& c) override {
    const bool got = port_->readByte(c);
    answered = answered || got;
    return got;
  }
  bool answered = false;

 private:
  std::unique_ptr<SerialPort> port_;
};

const char* const kParams[] = {"ia", "is", "iafit", "diadv", "dvdia", "iastored", "isstored"};
constexpr int kFirstStoredParam = 5;

struct Args {
  std::string command;  // "measure" or "quicktest"
  std::string kind;     // quicktest: "triode" or "pentode"
  std::string setup;
  std::string device;
  std::string matrix, list, block, csv, plot;
  int param = 0;
  bool addText = true;
  bool tsv = false;
};

void usageMeasure(std::FILE* out) {
  std::fputs(
      "usage: kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                       [--csv FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "  Loads the set-up file (the calibration file Kathrix_3d10.cal of the current directory is\n"
      "  read, or created when missing), checks the supply, ramps the heater up (ten one-second\n"
      "  steps), measures the family of curves and writes the files asked for; then switches the\n"
      "  heater off and closes the port (also after Ctrl-C or SIGTERM, which end the run as\n"
      "  \"Abort !\" would). Every message of the windows goes to standard error, one line each;\n"
      "  questions are answered Yes.\n"
      "  DEVICE     a port number 1..10 (mapped as the windows map it, KATHRIX_PORT<N> included),\n"
      "             a device path, or sim / sim:TUBE for the simulated instrument\n"
      "  --matrix   the measurement matrix file (\"Save Measurement Matrix\")\n"
      "  --list     one quantity as a list (\"Save as List\"); --block as a block (\"Save as Block\")\n"
      "  --csv      every measured point as comma-separated values\n"
      "  --param    the quantity of --list/--block: ia (default), is, iafit, diadv, dvdia, iastored,\n"
      "             isstored; the fitted ones need a set-up whose graph shows fitted curves, and a\n"
      "             batch run has no stored curves\n"
      "  --no-text  list and block files without their text lines (\"Add Text\" unchecked)\n"
      "  --plot     the graph as the set-up's graph settings draw it: BMP, or PNG/SVG by extension\n"
      "Output files are checked before anything is measured; each is written whole or not at all.\n"
      "Exit status: 0 run ended normally; 1 link fault (after its messages; the files asked for\n"
      "hold the points measured before it, none when there are none); 2 bad arguments,\n"
      "unreadable or refused set-up file, or an output file that cannot be written; 130 interrupted\n"
      "(Ctrl-C, SIGTERM or SIGHUP; the files asked for hold what was measured, and none is\n"
      "written when the run had not begun).\n",
      out);
}

void usageQuicktest(std::FILE* out) {
  std::fputs(
      "usage: kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]\n"
      "  Loads the set-up file, checks the supply, ramps the heater up, runs the quick test with\n"
      "  the set-up file's quick-test set points and prints the results of the quick-test window\n"
      "  as a table; with --tsv one line per result label: its name, a tab, its text, in the\n"
      "  window's order. Then switches the heater off and closes the port.\n"
      "  DEVICE as for kathrix measure.\n"
      "Exit status: 0 test ended normally; 1 link fault; 2 bad arguments or unreadable or refused\n"
      "set-up file; 130 interrupted (the results of the points measured are printed).\n",
      out);
}

bool parseArgs(int argc, char** argv, Args& a) {
  a.command = argv[1];
  int i = 2;
  if (a.command == "quicktest") {
    if (i >= argc) {
      std::fprintf(stderr, "kathrix: quicktest wants triode or pentode\n");
      return false;
    }
    a.kind = argv[i++];
    if (a.kind != "triode" && a.kind != "pentode") {
      std::fprintf(stderr, "kathrix: quicktest wants triode or pentode, got \"%s\"\n", a.kind.c_str());
      return false;
    }
  }
  std::vector<std::string> positional;
  for (; i < argc; ++i) {
    const std::string s = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "kathrix: %s needs a value\n", s.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    const bool measure = a.command == "measure";
    if (s == "--port") {
      if (!value(a.device)) return false;
    } else if (measure && s == "--matrix") {
      if (!value(a.matrix)) return false;
    } else if (measure && s == "--list") {
      if (!value(a.list)) return false;
    } else if (measure && s == "--block") {
      if (!value(a.block)) return false;
    } else if (measure && s == "--csv") {
      if (!value(a.csv)) return false;
    } else if (measure && s == "--plot") {
      if (!value(a.plot)) return false;
    } else if (measure && s == "--no-text") {
      a.addText = false;
    } else if (measure && s == "--param") {
      std::string p;
      if (!value(p)) return false;
      a.param = -1;
      for (int k = 0; k < 7; ++k)
        if (p == kParams[k]) a.param = k;
      if (a.param < 0) {
        std::fprintf(stderr, "kathrix: unknown --param \"%s\"\n", p.c_str());
        return false;
      }
    } else if (!measure && s == "--tsv") {
      a.tsv = true;
    } else if (!s.empty() && s[0] == '-') {
      std::fprintf(stderr, "kathrix: unknown option \"%s\"\n", s.c_str());
      return false;
    } else {
      positional.push_back(s);
    }
  }
  if (positional.size() != 1) {
    std::fprintf(stderr, "kathrix: one set-up file expected\n");
    return false;
  }
  a.setup = positional[0];
  if (a.device.empty()) {
    std::fprintf(stderr, "kathrix: --port DEVICE is required\n");
    return false;
  }
  return true;
}

// DEVICE -> how the port is opened: the simulator, a port number, or a path
// that stands in for port 1.
bool resolveDevice(const std::string& device, Options& options, int& portNumber) {
  if (device == "sim" || device.rfind("sim:", 0) == 0) {
    options.simulate = true;
    if (device.size() > 4) {
      // A misspelt tube must not quietly measure another one.
      const auto tube = sim::FindTube(device.substr(4));
      if (!tube) {
        std::fprintf(stderr, "kathrix: unknown simulated tube \"%s\" (known: %s)\n", device.substr(4).c_str(),
                     sim::KnownTubeNames().c_str());
        return false;
      }
      options.simTube = tube->name;
    }
    portNumber = 1;
    return true;
  }
  bool digits = !device.empty() && device.size() <= 2;
  for (char c : device) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    portNumber = std::atoi(device.c_str());
    if (portNumber < 1 || portNumber > 10) {
      std::fprintf(stderr, "kathrix: port number %s is outside 1..10\n", device.c_str());
      return false;
    }
    return true;
  }
  options.portOverrides.emplace_back(1, device);
  portNumber = 1;
  return true;
}

[[maybe_unused]] bool endsWithNoCase(const std::string& s, const char* ext) {
  const std::size_t n = std::strlen(ext);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ext[i]) return false;
  return true;
}

// The file a path names, for telling two names of one file apart: made
// absolute first (a relative name has no existing part to resolve), then
// through the links of the part that exists.
std::filesystem::path samePathKey(const std::string& p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(p), ec).lexically_normal();
  if (ec) return fs::path(p).lexically_normal();
  const fs::path key = fs::weakly_canonical(absolute, ec);
  return ec ? absolute : key;
}

// Output files must be writable before anything is measured, so that a long
// run never ends without its results: each is a file of its own (not the
// set-up file, not another output, not a directory) in a folder where a file
// can be created. The probe is removed again.
bool checkOutputs(const Args& a) {
  const std::pair<const char*, const std::string*> outputs[] = {{"--matrix", &a.matrix},
                                                                {"--list", &a.list},
                                                                {"--block", &a.block},
                                                                {"--csv", &a.csv},
                                                                {"--plot", &a.plot}};
  std::vector<std::pair<const char*, std::filesystem::path>> seen = {
      {"the set-up file", samePathKey(a.setup)}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    const auto key = samePathKey(*path);
    for (const auto& [other, otherKey] : seen) {
      if (key == otherKey) {
        std::fprintf(stderr, "kathrix: %s \"%s\" is the same file as %s\n", option, path->c_str(), other);
        return false;
      }
    }
    seen.emplace_back(option, key);
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(*path), ec)) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": it is a directory\n", path->c_str());
      return false;
    }
#ifndef KATHRIX_HAVE_SVG
    if (std::strcmp(option, "--plot") == 0 && endsWithNoCase(*path, ".svg")) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": this build cannot write SVG files\n",
                   path->c_str());
      return false;
    }
#endif
#if defined(__unix__) || defined(__APPLE__)
    const std::string probe = *path + ".kxprobe" + std::to_string(::getpid());
#else
    const std::string probe = *path + ".kxprobe";
#endif
    std::FILE* f = std::fopen(probe.c_str(), "wbx");
    if (!f) {
      std::fprintf(stderr, "kathrix: cannot write \"%s\": %s\n", path->c_str(), std::strerror(errno));
      return false;
    }
    std::fclose(f);
    std::remove(probe.c_str());
  }
  return true;
}

using Labels = std::vector<std::pair<const char*, const std::string*>>;

// The result labels in the order the windows lay them out.
Labels triodeLabels(const QTTriodePanel& p) {
  return {{"lblVa1Ia1", &p.lblVa1Ia1},
          {"lblVa1Ia1ohm", &p.lblVa1Ia1ohm},
          {"lblIa1Vg", &p.lblIa1Vg},
          {"lblIa1VgmA", &p.lblIa1VgmA},
          {"lblMu1", &p.lblMu1},
          {"lblVa2Ia2", &p.lblVa2Ia2},
          {"lblVa2Ia2ohm", &p.lblVa2Ia2ohm},
          {"lblIa2Vg", &p.lblIa2Vg},
          {"lblIa2VgmA", &p.lblIa2VgmA},
          {"lblMu2", &p.lblMu2},
          {"lblIa1", &p.lblIa1},
          {"lblVa1", &p.lblVa1},
          {"lblIa1Proc", &p.lblIa1Proc},
          {"lblIa2", &p.lblIa2},
          {"lblVa2", &p.lblVa2},
          {"lblIa2Proc", &p.lblIa2Proc}};
}

Labels pentodeLabels(const QTPentodePanel& p) {
  return {{"lblVaIa", &p.lblVaIa},       {"lblVaIaohm", &p.lblVaIaohm}, {"lblIaVs", &p.lblIaVs},
          {"lblIaVsmA", &p.lblIaVsmA},   {"lblIaVg", &p.lblIaVg},       {"lblIaVgmA", &p.lblIaVgmA},
          {"lblIsVa", &p.lblIsVa},       {"lblIsVamA", &p.lblIsVamA},   {"lblVsIs", &p.lblVsIs},
          {"lblVsIsohm", &p.lblVsIsohm}, {"lblIsVg", &p.lblIsVg},       {"lblIsVgmA", &p.lblIsVgmA},
          {"lblMu", &p.lblMu},           {"lblIa", &p.lblIa},           {"lblVa", &p.lblVa},
          {"lblIs", &p.lblIs},           {"lblVs", &p.lblVs},           {"lblIaProc", &p.lblIaProc}};
}

void printTriode(const QTTriodePanel& p) {
  std::printf("%-10s %-16s %-16s\n", "", "section 1", "section 2");
  std::printf("%-10s %-16s %-16s\n", "Ra", (p.lblVa1Ia1 + " " + p.lblVa1Ia1ohm).c_str(),
              (p.lblVa2Ia2 + " " + p.lblVa2Ia2ohm).c_str());
  std::printf("%-10s %-16s %-16s\n", "gm", (p.lblIa1Vg + " " + p.lblIa1VgmA).c_str(),
              (p.lblIa2Vg + " " + p.lblIa2VgmA).c_str());
  std::printf("%-10s %-16s %-16s\n", "mu", p.lblMu1.c_str(), p.lblMu2.c_str());
  std::printf("%-10s %-16s %-16s\n", "I (mA)", p.lblIa1.c_str(), p.lblIa2.c_str());
  std::printf("%-10s %-16s %-16s\n", "V (V)", p.lblVa1.c_str(), p.lblVa2.c_str());
  std::printf("%-10s %-16s %-16s\n", "emission", (p.lblIa1Proc + " %").c_str(),
              (p.lblIa2Proc + " %").c_str());
}

void printPentode(const QTPentodePanel& p) {
  std::printf("%-10s %-16s %-10s %-16s\n", "Ra", (p.lblVaIa + " " + p.lblVaIaohm).c_str(), "dIs/dVa",
              (p.lblIsVa + " " + p.lblIsVamA).c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "dIa/dVs", (p.lblIaVs + " " + p.lblIaVsmA).c_str(), "dVs/dIs",
              (p.lblVsIs + " " + p.lblVsIsohm).c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "gm", (p.lblIaVg + " " + p.lblIaVgmA).c_str(), "dIs/dVg",
              (p.lblIsVg + " " + p.lblIsVgmA).c_str());
  std::printf("%-10s %-16s\n", "mu", p.lblMu.c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "Ia (mA)", p.lblIa.c_str(), "Va (V)", p.lblVa.c_str());
  std::printf("%-10s %-16s %-10s %-16s\n", "Is (mA)", p.lblIs.c_str(), "Vs (V)", p.lblVs.c_str());
  std::printf("%-10s %-16s\n", "emission", (p.lblIaProc + " %").c_str());
}

// Standard error carries the windows' messages, one per line, for scripts to
// read; Qt's own notes about the environment (a missing runtime directory, a
// platform plugin's limits) are no such message. Its errors still show.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "kathrix: %s\n", qPrintable(text));
}

void installSignalHandlers() {
#if defined(__unix__) || defined(__APPLE__)
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // the link's waits are bounded; the run notices the flag between commands
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal ends the run the same way, so the heater is switched off.
  sigaction(SIGHUP, &sa, nullptr);
  // Results piped into a program that has already quit must not kill the run
  // with the heater on; the failed write is simply lost.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
#else
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
#endif
}

// After a link fault the window leaves the instrument as it is: there is a
// user in front of it. Nobody watches a batch run, so one attempt is made to
// switch the heater off: the escape drops whatever part of a command the
// instrument holds, then the heater command for 0 V follows. The attempt's
// own messages are not the window's; only its failure is told.
void switchHeaterOffAfterFault(App& app, BatchDialogs& dialogs) {
  dialogs.quiet = true;
  dialogs.held.clear();
  SndEsc(app);
  app.pump.sleepMs(100);
  bool fault = false;
  SetFilament(app, 0.0, fault);
  dialogs.quiet = false;
  if (fault) {
    const std::string why = dialogs.held.empty() ? "" : ": " + dialogs.held.front();
    std::fprintf(stderr, "kathrix: the heater could not be switched off%s\n", why.c_str());
  }
}

}  // namespace

bool IsBatchCommand(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], "measure") == 0 || std::strcmp(argv[1], "quicktest") == 0);
}

int RunBatch(int argc, char** argv) {
  const bool measure = std::strcmp(argv[1], "measure") == 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      measure ? usageMeasure(stdout) : usageQuicktest(stdout);
      return kExitOk;
    }
  }
  Args args;
  if (!parseArgs(argc, argv, args)) {
    measure ? usageMeasure(stderr) : usageQuicktest(stderr);
    return kExitUsage;
  }
  Options options;
  int portNumber = 1;
  if (!resolveDevice(args.device, options, portNumber)) return kExitUsage;
  if (!checkOutputs(args)) return kExitUsage;
  if (measure && args.param >= kFirstStoredParam && (!args.list.empty() || !args.block.empty())) {
    // Stored curves are kept by the window's "Store" button only.
    std::fprintf(stderr, "kathrix: --param %s: a batch run has no stored curves to write\n",
                 kParams[args.param]);
    return kExitUsage;
  }

  // The plot's texts need fonts, hence a GUI application, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(qtMessages);
  int qargc = 1;
  QGuiApplication qapp(qargc, argv);

  BatchDialogs dialogs;
  BatchPump pump;
  SteadyClock clock;
  QtCanvas canvas;
  WatchedPort port(MakeSerialPort(options));
  App app(dialogs, pump, clock, canvas, port);
  pump.app = &app;

  installSignalHandlers();

  Form1_Load(app);
  app.s.intCOMport = static_cast<int16>(portNumber);
  if (!LoadSetupFromPath(app, args.setup)) return kExitUsage;

  // Heater off and port closed however the run ended. A link fault decides
  // the status over everything else: the instrument's state is unknown.
  auto finish = [&](int status) {
    if (app.s.intMeasStat == kStateReady) cmdMeasStop_Click(app);
    if (dialogs.faultSeen && port.answered) switchHeaterOffAfterFault(app, dialogs);
    CloseComPort(app);
    if (dialogs.faultSeen) return kExitLinkFault;
    return status;
  };
  auto normalEnd = [] { return gInterrupted ? kExitInterrupted : kExitOk; };

  if (gInterrupted) return finish(kExitInterrupted);  // nothing sent yet

  // Supply check and heater ramp, as the start button does them.
  cmdMeasStart_Click(app);
  if (app.s.intMeasStat != kStateReady) return finish(gInterrupted ? kExitInterrupted : kExitLinkFault);

  if (measure) {
    cmdMeasStart_Click(app);  // state 4: the run
    // The redraw after the run: the run itself draws without fits, so the
    // fitted curves (and the final picture for --plot) come from this one.
    DrawPicture(app);
    bool ok = true;
    app.saveData.Option1.fill(false);
    app.saveData.Option1[static_cast<std::size_t>(args.param)] = true;
    app.saveData.chkAddText = args.addText;
    // After a link fault in the run the points measured before it are kept,
    // and written too: the status 1 tells that the family is not complete.
    // A file with no point at all (list, block) is not written.
    const bool any = !WalkRegion(app.s.dblMeasMX, kMeasRegion).empty();
    const bool partial = dialogs.faultSeen;
    if (!partial || any) {
      if (!args.matrix.empty()) ok = SaveMeasMXToPath(app, args.matrix) && ok;
      if (!args.list.empty()) ok = SaveDataListToPath(app, args.list) && ok;
      if (!args.block.empty()) ok = SaveDataBlockToPath(app, args.block) && ok;
      if (!args.csv.empty()) ok = SaveCsvToPath(app, args.csv) && ok;
      if (!args.plot.empty()) ok = SavePlotToPath(app, args.plot) && ok;
    }
    return finish(ok ? normalEnd() : kExitUsage);
  }

  // Quick test, from the window of its kind.
  app.s.intQTtype = args.kind == "triode" ? 1 : 2;
  cmdQT_Click(app);
  if (args.kind == "triode") {
    QTT_cmdTest_Click(app);
  } else {
    QTP_cmdTest_Click(app);
  }
  if (dialogs.faultSeen) return finish(kExitLinkFault);
  const Labels labels = args.kind == "triode" ? triodeLabels(app.qtt) : pentodeLabels(app.qtp);
  if (args.tsv) {
    for (const auto& [name, value] : labels) std::printf("%s\t%s\n", name, value->c_str());
  } else if (args.kind == "triode") {
    printTriode(app.qtt);
  } else {
    printPentode(app.qtp);
  }
  std::fflush(stdout);
  return finish(normalEnd());
}

}  // namespace kx::ui
