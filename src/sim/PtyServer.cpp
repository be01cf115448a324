#include "sim/PtyServer.h"

#if defined(__unix__) || defined(__APPLE__)

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kx::sim {

namespace {

using Clock = std::chrono::steady_clock;
// How long the paced server keeps polling after the last character.
constexpr auto kHotWindow = std::chrono::milliseconds(50);

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PtyServer::~PtyServer() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

Status PtyServer::open() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return Fail(Reason("posix_openpt"));
  if (::grantpt(master_) != 0) return Fail(Reason("grantpt"));
  if (::unlockpt(master_) != 0) return Fail(Reason("unlockpt"));
  const char* name = ::ptsname(master_);
  if (!name) return Fail(Reason("ptsname"));
  device_ = name;
  slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) return Fail(Reason(device_.c_str()));
  // A serial line passes bytes unchanged: no echo by the terminal, no line
  // editing, no character translation.
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) return Fail(Reason("tcgetattr"));
  ::cfmakeraw(&tio);
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return Fail(Reason("tcsetattr"));
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return Status::Ok();
}

Status PtyServer::serve(Instrument& instrument, double charSeconds, const volatile std::sig_atomic_t& stop,
                        bool log) {
  const bool paced = charSeconds > 0.0;
#if defined(__linux__)
  // Timer wake-ups on time, not up to 50 microseconds late.
  if (paced) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  const auto charTime =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(charSeconds));
  struct Out {
    char c;
    Clock::time_point due;
  };
  std::deque<Out> out;
  Clock::time_point lineFree{};
  Clock::time_point lastTraffic{};
  std::uint64_t loggedCommands = instrument.commandCount();

  while (!stop) {
    // Paced, and while characters flow, the server polls instead of
    // sleeping: a process woken by the kernel starts tens of microseconds
    // late, and with one round trip per character of the echo handshake that
    // lateness would be counted against the program. Idle, it sleeps.
    const bool hot = paced && Clock::now() - lastTraffic < kHotWindow;
    if (!hot) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(master_, &readable);
      timeval tv{0, 200000};  // look at the stop flag now and then
      if (!out.empty()) {
        const auto wait = std::max(Clock::duration::zero(), out.front().due - Clock::now());
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
        tv = timeval{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
      }
      if (::select(master_ + 1, &readable, nullptr, nullptr, &tv) < 0 && errno != EINTR)
        return Fail(Reason("select"));
    }
    char buf[256];
    const ssize_t got = ::read(master_, buf, sizeof buf);
    if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return Fail(Reason("read"));
    if (got > 0) {
      const auto now = Clock::now();
      lastTraffic = now;
      for (ssize_t k = 0; k < got; ++k) {
        std::string answer;
        instrument.receive(buf[k], answer);
        // The character took one character time to come in; the answer goes
        // out after it, one character time each, back to back.
        Clock::time_point t = std::max(now + charTime, lineFree);
        for (char c : answer) {
          t += charTime;
          out.push_back({c, paced ? t : now});
        }
        lineFree = paced ? t : now;
      }
      if (log) {
        // The commands since the last look, as far as the bounded log
        // still holds them (a read of 256 characters holds 14 at most).
        const auto& kept = instrument.commands();
        const std::uint64_t first = instrument.commandCount() - kept.size();
        for (loggedCommands = std::max(loggedCommands, first); loggedCommands < instrument.commandCount();
             ++loggedCommands)
          std::fprintf(stderr, "kathrix-sim: %s\n",
                       kept[static_cast<std::size_t>(loggedCommands - first)].c_str());
      }
    } else if (got == 0 || (got < 0 && errno == EIO)) {
      // No reader on the other side at the moment: do not spin on it.
      if (!hot) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Send what is due.
    std::string burst;
    const auto now = Clock::now();
    while (!out.empty() && out.front().due <= now) {
      burst.push_back(out.front().c);
      out.pop_front();
    }
    if (!burst.empty()) lastTraffic = now;
    std::size_t done = 0;
    while (done < burst.size()) {
      const ssize_t w = ::write(master_, burst.data() + done, burst.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        return Fail(Reason("write"));
      }
      done += static_cast<std::size_t>(w);
    }
  }
  return Status::Ok();
}

}  // namespace kx::sim

#else

namespace kx::sim {
PtyServer::~PtyServer() = default;
Status PtyServer::open() { return Fail("pseudo-terminals are not available on this system"); }
Status PtyServer::serve(Instrument&, double, const volatile std::sig_atomic_t&, bool) {
  return Fail("pseudo-terminals are not available on this system");
}
}  // namespace kx::sim

#endif
