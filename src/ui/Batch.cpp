#include "ui/Batch.h"

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/FileIO.h"
#include "app/Startup.h"
#include "export/DataFiles.h"
#include "graph/PlotRenderer.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"
#include "quicktest/QuickTest.h"
#include "setup/SetupFile.h"
#include "ui/QtCanvas.h"
#include "ui/QtPlatform.h"
#include "ui/UiHub.h"

namespace kx::ui {

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void onSignal(int) { gInterrupted.store(true); }

const char* const kFaultMessage = "Fix Connection with Kathrix and Restart Measurement";

// Every message box text goes to standard error, one line each; questions
// are answered Yes (a batch run has nobody to ask).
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

 private:
  void show(const std::string& t) {
    std::fprintf(stderr, "%s\n", t.c_str());
    std::fflush(stderr);
    if (t == kFaultMessage) faultSeen = true;
  }
};

// Events of a batch run: only Ctrl-C, which acts as "Abort !" would.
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
    if (gInterrupted.load() && !aborted && app) {
      aborted = true;
      cmdMeasStop_Click(*app);
    }
  }
};

const char* const kParams[] = {"ia", "is", "iafit", "diadv", "dvdia", "iastored", "isstored"};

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
      "  Loads the set-up file, checks the supply, ramps the heater up (ten one-second steps),\n"
      "  measures the family of curves and writes the files asked for; then switches the heater\n"
      "  off and closes the port (also after Ctrl-C, which aborts the run as \"Abort !\" would).\n"
      "  DEVICE     a port number 1..10 (mapped as the windows map it, KATHRIX_PORT<N> included),\n"
      "             a device path, or sim / sim:TUBE for the simulated instrument\n"
      "  --matrix   the measurement matrix file (\"Save Measurement Matrix\")\n"
      "  --list     one quantity as a list (\"Save as List\"); --block as a block (\"Save as Block\")\n"
      "  --csv      every measured point as comma-separated values\n"
      "  --param    the quantity of --list/--block: ia (default), is, iafit, diadv, dvdia, iastored,\n"
      "             isstored\n"
      "  --no-text  list and block files without their text lines (\"Add Text\" unchecked)\n"
      "  --plot     the graph as the set-up's graph settings draw it: BMP, or PNG/SVG by extension\n"
      "Exit status: 0 run ended normally, 1 link fault, 2 bad arguments, set-up file or output file,\n"
      "130 interrupted (the files asked for hold what was measured).\n",
      out);
}

void usageQuicktest(std::FILE* out) {
  std::fputs(
      "usage: kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]\n"
      "  Loads the set-up file, checks the supply, ramps the heater up, runs the quick test with\n"
      "  the set-up file's quick-test set points and prints the results of the quick-test window\n"
      "  as a table; with --tsv one line per result label: its name, a tab, its text.\n"
      "  DEVICE as for kathrix measure. Exit status as for kathrix measure.\n",
      out);
}

bool parseArgs(int argc, char** argv, Args& a) {
  a.command = argv[1];
  int i = 2;
  if (a.command == "quicktest") {
    if (i >= argc) return false;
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
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kathrix: %s needs a value\n", s.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (s == "--port") {
      if (!value(a.device)) return false;
    } else if (a.command == "measure" && s == "--matrix") {
      if (!value(a.matrix)) return false;
    } else if (a.command == "measure" && s == "--list") {
      if (!value(a.list)) return false;
    } else if (a.command == "measure" && s == "--block") {
      if (!value(a.block)) return false;
    } else if (a.command == "measure" && s == "--csv") {
      if (!value(a.csv)) return false;
    } else if (a.command == "measure" && s == "--plot") {
      if (!value(a.plot)) return false;
    } else if (a.command == "measure" && s == "--no-text") {
      a.addText = false;
    } else if (a.command == "measure" && s == "--param") {
      std::string p;
      if (!value(p)) return false;
      a.param = -1;
      for (int k = 0; k < 7; ++k)
        if (p == kParams[k]) a.param = k;
      if (a.param < 0) {
        std::fprintf(stderr, "kathrix: unknown --param \"%s\"\n", p.c_str());
        return false;
      }
    } else if (a.command == "quicktest" && s == "--tsv") {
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
    if (device.size() > 4) options.simTube = device.substr(4);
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

// Output files must be writable before anything is measured, so that a long
// run never ends without its results.
bool checkWritable(const std::string& path) {
  if (path.empty()) return true;
  const std::string probe = path + ".kxprobe";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "kathrix: cannot write \"%s\": %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

std::string formatFromPath(const std::string& path) {
  auto ends = [&](const char* ext) {
    const std::size_t n = std::strlen(ext);
    if (path.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
    return true;
  };
  if (ends(".png")) return "png";
  if (ends(".svg")) return "svg";
  return "bmp";
}

std::vector<std::pair<const char*, const std::string*>> triodeLabels(const QTTriodePanel& p) {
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

std::vector<std::pair<const char*, const std::string*>> pentodeLabels(const QTPentodePanel& p) {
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

}  // namespace

bool IsBatchCommand(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], "measure") == 0 || std::strcmp(argv[1], "quicktest") == 0);
}

int RunBatch(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      if (std::strcmp(argv[1], "measure") == 0)
        usageMeasure(stdout);
      else
        usageQuicktest(stdout);
      return 0;
    }
  }
  Args args;
  if (!parseArgs(argc, argv, args)) {
    if (args.command == "measure")
      usageMeasure(stderr);
    else
      usageQuicktest(stderr);
    return 2;
  }
  Options options;
  int portNumber = 1;
  if (!resolveDevice(args.device, options, portNumber)) return 2;
  for (const std::string* out : {&args.matrix, &args.list, &args.block, &args.csv, &args.plot})
    if (!checkWritable(*out)) return 2;

  // The plot's texts need fonts, hence a GUI application, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QGuiApplication qapp(qargc, argv);

  BatchDialogs dialogs;
  BatchPump pump;
  SteadyClock clock;
  QtCanvas canvas;
  std::unique_ptr<SerialPort> port = MakeSerialPort(options);
  App app(dialogs, pump, clock, canvas, *port);
  pump.app = &app;

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  Form1_Load(app);
  app.s.intCOMport = static_cast<int16>(portNumber);
  if (!LoadSetupFromPath(app, args.setup)) return 2;

  auto finish = [&](int status) {
    // Heater off and port closed however the run ended.
    if (app.s.intMeasStat == 4) cmdMeasStop_Click(app);
    CloseComPort(app);
    return status;
  };

  // Supply check and heater ramp, as the start button does them.
  cmdMeasStart_Click(app);
  if (dialogs.faultSeen) return finish(1);
  if (app.s.intMeasStat != 4) return finish(gInterrupted ? 130 : 1);

  if (args.command == "measure") {
    cmdMeasStart_Click(app);  // state 4: the run
    if (dialogs.faultSeen) return finish(1);
    bool ok = true;
    app.saveData.Option1.fill(false);
    app.saveData.Option1[static_cast<std::size_t>(args.param)] = true;
    app.saveData.chkAddText = args.addText;
    if (!args.matrix.empty()) ok = SaveMeasMXToPath(app, args.matrix) && ok;
    if (!args.list.empty()) ok = SaveDataListToPath(app, args.list) && ok;
    if (!args.block.empty()) ok = SaveDataBlockToPath(app, args.block) && ok;
    if (!args.csv.empty()) ok = SaveCsvToPath(app, args.csv) && ok;
    if (!args.plot.empty()) {
      DrawPicture(app);
      std::string error;
      if (!canvas.save(args.plot, formatFromPath(args.plot), error)) {
        std::fprintf(stderr, "kathrix: cannot write \"%s\": %s\n", args.plot.c_str(), error.c_str());
        ok = false;
      }
    }
    const int status = !ok ? 2 : (gInterrupted ? 130 : 0);
    return finish(status);
  }

  // Quick test, from the window of its kind.
  app.s.intQTtype = args.kind == "triode" ? 1 : 2;
  cmdQT_Click(app);
  if (args.kind == "triode") {
    QTT_cmdTest_Click(app);
  } else {
    QTP_cmdTest_Click(app);
  }
  if (dialogs.faultSeen) return finish(1);
  const auto labels = args.kind == "triode" ? triodeLabels(app.qtt) : pentodeLabels(app.qtp);
  if (args.tsv) {
    for (const auto& [name, value] : labels) std::printf("%s\t%s\n", name, value->c_str());
  } else if (args.kind == "triode") {
    printTriode(app.qtt);
  } else {
    printPentode(app.qtp);
  }
  std::fflush(stdout);
  return finish(gInterrupted ? 130 : 0);
}

}  // namespace kx::ui
