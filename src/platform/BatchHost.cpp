#include "platform/BatchHost.h"

#include <clocale>
#include <cstdio>

#include "app/PrintableText.h"

namespace kx::platform {

namespace {

// Standard error carries the windows' messages, one per line, for scripts to
// read; Qt's own notes about the environment (a missing runtime directory, a
// platform plugin's limits) are no such message. Its errors still show.
void qtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "kathrix: %s\n", Printable(text.toStdString()).c_str());
}

}  // namespace

bool QtBatchHost::canWriteSvg() const {
#ifdef KATHRIX_HAVE_SVG
  return true;
#else
  return false;
#endif
}

void QtBatchHost::start() {
  // The plot's texts need fonts, hence a GUI application, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(qtMessages);
  qapp_ = std::make_unique<QGuiApplication>(qargc_, argv_);
  // Qt takes the whole locale from the environment; numbers in files and on
  // standard output keep the point whatever the user's locale writes.
  std::setlocale(LC_NUMERIC, "C");
  canvas_ = std::make_unique<QtCanvas>();
}

PortOptions PortOptionsFor(const batch::PortChoice& choice) {
  PortOptions options;
  options.simulate = choice.simulate;
  if (!choice.simTube.empty()) options.simTube = choice.simTube;
  options.portOverrides = choice.portOverrides;
  return options;
}

std::unique_ptr<SerialPort> QtBatchHost::makePort(const batch::PortChoice& choice) {
  std::string device;
  for (const auto& [n, path] : choice.portOverrides)
    if (n == choice.portNumber) device = path;
  skipWaits_ = SkipWaitsAsked() && MaySkipWaitsOn(choice.simulate, device);
  return MakeSerialPort(PortOptionsFor(choice));
}

Clock& QtBatchHost::clock() {
  if (skipWaits_) return skipping_;
  return steady_;
}

}  // namespace kx::platform
