#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/FileIO.h"
#include "app/PrintableText.h"
#include "batch/BatchRun.h"
#include "batch/CommandLine.h"
#include "library/Location.h"
#include "platform/BatchHost.h"
#include "platform/Remembered.h"
#include "platform/SignalClose.h"
#include "program/Startup.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace {

// Why the window cannot be shown, before Qt would abort on it: on Linux a
// program without a platform named (QT_QPA_PLATFORM or -platform) needs an
// X or Wayland display. Empty when there is one, or Qt is told which to use.
std::string NoDisplay(int argc, char** argv) {
#if defined(__linux__)
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return {};
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "-platform") return {};
  return "no display to show the window on: DISPLAY and WAYLAND_DISPLAY are not set (the batch modes need "
         "none; see kathrix --help)";
#else
  (void)argc;
  (void)argv;
  return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // File names with any letter, also on Windows.
  const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
  const kx::batch::CommandLine cl = kx::batch::ParseCommandLine(
      std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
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
  // Any mode but the windows' is a batch mode.
  const auto* windowArgs = std::get_if<kx::batch::WindowArgs>(&cl.args);
  if (windowArgs == nullptr) {
    kx::platform::QtBatchHost host(argv);
    return kx::batch::RunBatch(cl.args, host);
  }
  if (const std::string why = NoDisplay(argc, argv); !why.empty()) {
    std::fprintf(stderr, "kathrix: %s\n", why.c_str());
    return kx::batch::kExitUsage;
  }
  QApplication qapp(argc, argv);
  // Qt takes the whole locale from the environment; the files the window
  // writes keep the point whatever the user's locale writes.
  std::setlocale(LC_NUMERIC, "C");
  kx::ui::Options options;
  static_cast<kx::platform::PortOptions&>(options) = kx::platform::PortOptionsFor(windowArgs->port);
  // --library, else $KATHRIX_LIBRARY (taken when none is named here), else
  // the one used last, else the data folder's.
  options.library = windowArgs->library;
  if (options.library.empty() && qEnvironmentVariableIsEmpty("KATHRIX_LIBRARY"))
    options.library = kx::platform::RememberedLibrary();
  kx::ui::UiHub hub(options);
  kx::ui::MainWindow window(hub);
  kx::platform::SignalClose closeOnSignal(window, [&window] { window.closeUnattended(); });
  kx::ui::CreateSmallWindows(hub);
  hub.call(kx::Form1_Load);
  closeOnSignal.startupDone();
  window.show();
  return qapp.exec();
}
