#include "platform/PosixSerialPort.h"

#if defined(__unix__) || defined(__APPLE__)

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#if defined(__APPLE__)
#include <sys/select.h>
#else
#include <poll.h>
#endif

namespace kx::platform {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The terminal's read timer (VTIME) counts tenths of a second.
constexpr double kReadTimerSeconds = 0.1;

// A read that comes back empty this early did not wait for its timer: the
// line has hung up (an adapter unplugged reads end-of-file at once).
constexpr double kEarlyEmptySeconds = kReadTimerSeconds / 2;

// Zero-length reads in a row after which a wait gives up even without a
// hang-up reported, so that an odd device cannot turn a wait into a spin.
constexpr int kMaxEarlyEmpty = 8;

std::string SystemReason(int err) {
  std::string reason = std::strerror(err);
  if (err == EACCES) reason += " (the user needs to be in the device's group, such as dialout)";
  return reason;
}

// Whether a character (or the end of the line) is waiting, within `seconds`.
// Used for waits shorter than the read timer and to tell a hang-up from a
// timer that ran out.
int WaitReadable(int fd, double seconds) {
  const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
#if defined(__APPLE__)
  // macOS polls terminals unreliably; select is sound there.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return ::select(fd + 1, &set, nullptr, nullptr, &tv);
#else
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms);
#endif
}

// The raw line the instrument speaks. Reads wait up to one tick of the
// read timer for the first character and return what is there. Without
// HUPCL the last close leaves the modem lines alone, so closing the port
// never toggles DTR.
termios InstrumentLine(termios t) {
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 1;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  return t;
}

}  // namespace

PosixSerialPort::PosixSerialPort(PortOverrides overrides) : overrides_(std::move(overrides)) {}

PosixSerialPort::~PosixSerialPort() { close(); }

Status PosixSerialPort::open(int portNumber) {
  close();
  device_ = DeviceForPort(portNumber, overrides_);
  if (device_.empty()) return Fail(NoSuchPort(portNumber));
  // Not blocking in the open itself: a port without carrier would hold it.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(DescribePort(portNumber, device_) + ": " + SystemReason(errno));
  LowerDtr(fd);  // the very first thing after the open
  const auto fail = [&](const std::string& what, int err) -> Status {
    ::close(fd);
    return Fail(DescribePort(portNumber, device_) + ": " + what + SystemReason(err));
  };
  // One program on the line at a time: no other open of the terminal (but
  // by root), and no other process that takes the lock.
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) return fail("", errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      ::close(fd);
      return Fail(DescribePort(portNumber, device_) + ": in use by another program");
    }
    return fail("", err);
  }
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return fail("cannot set 9600 8N1: ", errno);
  const termios line = InstrumentLine(saved);
  if (::tcsetattr(fd, TCSANOW, &line) != 0) return fail("cannot set 9600 8N1: ", errno);
  // From here on reads block (for at most the read timer) and writes wait
  // for room in the driver.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail("", errno);
  LowerDtr(fd);
  fd_ = fd;
  saved_ = saved;
  head_ = tail_ = 0;
  burstLeft_ = 0;
  burstStarted_ = false;
  return Status::Ok();
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  // The settings found at the open, but never HUPCL: its last close would
  // drop DTR.
  termios back = saved_;
  back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  ::tcsetattr(fd_, TCSANOW, &back);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  head_ = tail_ = 0;
  burstLeft_ = 0;
  burstStarted_ = false;
}

bool PosixSerialPort::writeByte(char c) {
  if (fd_ < 0) return false;
  burstLeft_ = 0;
  burstStarted_ = false;
  // With no flow control the driver takes a character at once; the echo
  // rule keeps at most one on its way.
  for (;;) {
    const ssize_t n = ::write(fd_, &c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool PosixSerialPort::fill(double& left) {
  int earlyEmpty = 0;
  while (left > 0.0) {
    const auto t0 = Clock::now();
    ssize_t n = -1;
    int err = EINTR;  // nothing read: the time is looked at again
    if (left + 1e-6 >= kReadTimerSeconds) {
      // The read itself waits, up to one tick of the read timer.
      n = ::read(fd_, buf_, sizeof buf_);
      err = errno;
    } else {
      // Less than a tick left: the read timer would overshoot it.
      const int ready = WaitReadable(fd_, left);
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0) {
        n = ::read(fd_, buf_, sizeof buf_);
        err = errno;
      }
    }
    const double took = SecondsSince(t0);
    left -= took;
    if (n > 0) {
      head_ = 0;
      tail_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && err != EINTR) return false;  // the device is gone (EIO)
    if (n == 0 && took < kEarlyEmptySeconds) {
      // Empty before its timer: the end of the line if the device says
      // there is something to read yet gives nothing.
      if (WaitReadable(fd_, 0.0) > 0 || ++earlyEmpty >= kMaxEarlyEmpty) return false;
    }
  }
  return false;
}

bool PosixSerialPort::waitForByte(double timeoutSeconds) {
  if (fd_ < 0) return false;
  if (head_ < tail_) return true;
  double left = std::max(0.0, timeoutSeconds);
  if (burstStarted_ && burstLeft_ >= 3) {
    // The rest of a reply is on its way at the line's rate: sleep through
    // all of it but the last character and a half, then take it in one read.
    const double nap = std::min(left, (static_cast<double>(burstLeft_) - 1.5) * kCharSeconds);
    const auto t0 = Clock::now();
    const auto ns = static_cast<long>(nap * 1e9);
    timespec ts{static_cast<time_t>(ns / 1000000000L), ns % 1000000000L};
    ::nanosleep(&ts, nullptr);  // a signal only ends it early
    left -= SecondsSince(t0);
  }
  return fill(left);
}

bool PosixSerialPort::readByte(char& c) {
  if (head_ >= tail_) return false;
  c = buf_[head_++];
  if (burstLeft_ > 0) {
    --burstLeft_;
    burstStarted_ = true;
  }
  return true;
}

void PosixSerialPort::expectBurst(std::size_t count) {
  burstLeft_ = count;
  burstStarted_ = false;
}

}  // namespace kx::platform

#endif
