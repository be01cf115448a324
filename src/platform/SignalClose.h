#pragma once
// SIGTERM, SIGINT, SIGHUP, SIGQUIT and every other signal that would end the
// program (batch/Signals.h) end the windowed program as closing its main
// window does, without a question: a run that is going is ended, the heater
// switched off, the port closed. The handler only writes a byte into a pipe;
// the event loop reads it and closes the window.
//
// A box that waits for an answer when the signal comes is ended. A signal
// that comes while the program is still starting is kept: start-up finishes,
// and the window closes from the program's own event loop. Quitting from
// inside start-up would be forgotten by the loop that starts after it.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kx::platform {

class SignalClose : public QObject {
 public:
  // Installs the handlers; the previous ones come back when this goes.
  // `close` closes the main window without a question; `window` is that
  // window, whose event loop runs it.
  SignalClose(QObject& window, std::function<void()> close);
  ~SignalClose() override;
  SignalClose(const SignalClose&) = delete;
  SignalClose& operator=(const SignalClose&) = delete;

  // Says that the event loop is about to run; a signal kept during start-up
  // closes the window as soon as it does.
  void startupDone();

 private:
  void requested();

  QObject& window_;
  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
  bool startingUp_ = true;
  bool pending_ = false;
};

}  // namespace kx::platform
