#pragma once
// SIGTERM, SIGINT and SIGHUP end the windowed program as closing its main
// window does, without a question: a run that is going is ended, the heater
// switched off, the port closed. The handler only writes a byte into a pipe;
// the event loop reads it and closes the window.

#include <QObject>

class QSocketNotifier;

namespace kx::ui {

class MainWindow;

class SignalClose : public QObject {
 public:
  // Installs the handlers; the previous ones come back when this goes.
  explicit SignalClose(MainWindow& window);
  ~SignalClose() override;
  SignalClose(const SignalClose&) = delete;
  SignalClose& operator=(const SignalClose&) = delete;

 private:
  MainWindow& window_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kx::ui
