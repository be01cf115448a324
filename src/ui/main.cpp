#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/PrintableText.h"
#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "library/Location.h"
#include "program/Startup.h"
#include "ui/BatchHost.h"
#include "ui/MainWindow.h"
#include "ui/SignalClose.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

int main(int argc, char** argv) {
  const kx::batch::CommandLine cl =
      kx::batch::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // A library URL's password has been read: the process listing shows it
  // no longer (it did until here; KATHRIX_LIBRARY or ~/.pgpass never).
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (char* eq = std::strchr(arg, '='); eq != nullptr && std::strncmp(arg, "--", 2) == 0) arg = eq + 1;
    kx::library::HidePasswordInPlace(arg);
  }
  if (cl.help) {
    kx::batch::PrintUsage(cl.mode, stdout);
    return kx::batch::kExitOk;
  }
  if (!cl.error.empty()) {
    // The error quotes the arguments, which may carry control characters.
    std::fprintf(stderr, "kathrix: %s\n", kx::Printable(cl.error).c_str());
    kx::batch::PrintUsage(cl.mode, stderr);
    return kx::batch::kExitUsage;
  }
  if (cl.mode != kx::batch::Mode::window) {
    kx::ui::QtBatchHost host(argv);
    return kx::batch::RunBatch(cl.mode, cl.batch, host);
  }
  QApplication qapp(argc, argv);
  kx::ui::UiHub hub(kx::ui::OptionsFor(cl.window));
  kx::ui::MainWindow window(hub);
  kx::ui::SignalClose closeOnSignal(window);
  kx::ui::CreateSmallWindows(hub);
  hub.call(kx::Form1_Load);
  closeOnSignal.startupDone();
  window.show();
  return qapp.exec();
}
