#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/PrintableText.h"
#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "platform/BatchHost.h"
#include "platform/SignalClose.h"
#include "program/Startup.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

int main(int argc, char** argv) {
  const kx::batch::CommandLine cl =
      kx::batch::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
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
    kx::platform::QtBatchHost host(argv);
    return kx::batch::RunBatch(cl.mode, cl.batch, host);
  }
  QApplication qapp(argc, argv);
  kx::ui::Options options;
  static_cast<kx::platform::PortOptions&>(options) = kx::platform::PortOptionsFor(cl.window);
  kx::ui::UiHub hub(options);
  kx::ui::MainWindow window(hub);
  kx::platform::SignalClose closeOnSignal(window, [&window] { window.closeUnattended(); });
  kx::ui::CreateSmallWindows(hub);
  hub.call(kx::Form1_Load);
  closeOnSignal.startupDone();
  window.show();
  return qapp.exec();
}
