#include "platform/SignalClose.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <vector>

#include "batch/Signals.h"
#endif

#include <QApplication>
#include <QDialog>
#include <utility>

#include "platform/QtDialogs.h"

namespace kx::platform {

#if defined(__unix__) || defined(__APPLE__)

namespace {

int gPipe[2] = {-1, -1};
// Every signal that would end the program, as for a batch run.
std::vector<int> gSignals;
std::vector<struct sigaction> gPrevious;

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Nothing else is safe here; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

SignalClose::SignalClose(QObject& window, std::function<void()> close)
    : window_(window), close_(std::move(close)) {
  if (::pipe(gPipe) != 0) return;
  for (int fd : gPipe) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buf[16];
    while (::read(gPipe[0], buf, sizeof buf) > 0) {
    }
    requested();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  gSignals = batch::EndingSignals();
  gPrevious.assign(gSignals.size(), {});
  for (std::size_t i = 0; i < gSignals.size(); ++i) ::sigaction(gSignals[i], &sa, &gPrevious[i]);
}

SignalClose::~SignalClose() {
  if (!notifier_) return;
  for (std::size_t i = 0; i < gSignals.size(); ++i) ::sigaction(gSignals[i], &gPrevious[i], nullptr);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : gPipe) {
    ::close(fd);
    fd = -1;
  }
}

#else

// Windows has no such signals for a windowed program; its console events are
// not handled here.
SignalClose::SignalClose(QObject& window, std::function<void()> close)
    : window_(window), close_(std::move(close)) {}
SignalClose::~SignalClose() = default;

#endif

void SignalClose::requested() {
  // Nobody is there to answer: a box that waits for an answer is ended (a run
  // waiting on it could not end otherwise), and later ones go to standard
  // error.
  QtDialogs::setUnattended(true);
  if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
  if (startingUp_) {
    pending_ = true;
    return;
  }
  close_();
}

void SignalClose::startupDone() {
  startingUp_ = false;
  if (pending_)
    QMetaObject::invokeMethod(
        &window_, [this] { close_(); }, Qt::QueuedConnection);
}

}  // namespace kx::platform
