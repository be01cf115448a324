#include <QApplication>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/NumberText.h"
#include "batch/BatchRun.h"
#include "program/Startup.h"
#include "ui/BatchHost.h"
#include "ui/MainWindow.h"
#include "ui/UiHub.h"

namespace {

void usage(std::FILE* out) {
  std::fputs(
      "usage: kathrix [--simulate[=TUBE]] [--port N=DEVICE]...\n"
      "  --simulate[=TUBE]  attach the built-in simulated instrument (default tube 12AX7)\n"
      "  --port N=DEVICE    use DEVICE for \"Com Port N\" (N = 1..10); also KATHRIX_PORT<N>=DEVICE\n"
      "\n"
      "Batch runs without a window:\n"
      "  kathrix measure SETUP.kxs --port DEVICE [--matrix FILE] [--list FILE] [--block FILE]\n"
      "                  [--csv FILE] [--param NAME] [--no-text] [--plot FILE]\n"
      "  kathrix quicktest triode|pentode SETUP.kxs --port DEVICE [--tsv]\n"
      "  DEVICE: a port number 1..10, a device path, or sim / sim:TUBE (the simulated instrument).\n"
      "  See kathrix measure --help and kathrix quicktest --help.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (kx::batch::IsBatchCommand(argc, argv)) {
    kx::ui::QtBatchHost host(argv);
    return kx::batch::RunBatch(argc, argv, host);
  }
  kx::ui::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--simulate") {
      options.simulate = true;
    } else if (a.rfind("--simulate=", 0) == 0) {
      options.simulate = true;
      options.simTube = a.substr(11);
    } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
      std::string spec = a.size() > 6 ? a.substr(7) : (i + 1 < argc ? argv[++i] : "");
      const auto eq = spec.find('=');
      int n = 0;
      if (eq != std::string::npos) {
        const auto number = kx::ParseNumber(spec.substr(0, eq));
        if (number && *number >= 1 && *number <= 10 && *number == std::floor(*number))
          n = static_cast<int>(*number);
      }
      if (n < 1 || n > 10 || eq + 1 >= spec.size()) {
        std::fprintf(stderr, "kathrix: --port wants N=DEVICE with N from 1 to 10, got \"%s\"\n",
                     spec.c_str());
        return 2;
      }
      options.portOverrides.emplace_back(n, spec.substr(eq + 1));
    } else if (a.rfind("-platform", 0) == 0 || a.rfind("-style", 0) == 0) {
      ++i;  // Qt's own options
    } else {
      std::fprintf(stderr, "kathrix: unknown option \"%s\"\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  QApplication qapp(argc, argv);
  kx::ui::UiHub hub(options);
  kx::ui::MainWindow window(hub);
  for (const auto& make : kx::ui::WindowFactories()) make(hub);
  hub.call(kx::Form1_Load);
  window.show();
  return qapp.exec();
}
