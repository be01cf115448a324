// The port the program opens on Linux and macOS, on a pseudo-terminal whose
// other end the test holds: the line it sets up and puts back, its waits and
// their time-outs, replies taken as a burst, a line that hangs up, and one
// program at a time on a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/PosixSerialPort.h"
#include "support/ResultChecks.h"

namespace kx::ui {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The instrument's end of the line.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) slave_ = ::ptsname(master_);
  }
  ~Pty() { hangUp(); }
  bool ok() const { return !slave_.empty(); }
  const std::string& slave() const { return slave_; }
  void send(const std::string& s) const {
    ASSERT_EQ(::write(master_, s.data(), s.size()), ssize_t(s.size()));
  }
  std::string received() const {
    char buf[64];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  termios settings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(master_, &t), 0);
    return t;
  }
  void set(const termios& t) const { ASSERT_EQ(::tcsetattr(master_, TCSANOW, &t), 0); }
  // The cable pulled: the other end is gone.
  void hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

class PosixPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(test::Ok(port.open(1)));
  }
  std::string readAll(std::size_t count, double timeout) {
    std::string got;
    char c = 0;
    while (got.size() < count && port.waitForByte(timeout) && port.readByte(c)) got.push_back(c);
    return got;
  }
  Pty pty;
  platform::PosixSerialPort port{{{1, pty.slave()}}};
};

TEST(PosixPortLine, OpenSetsTheInstrumentsLineAndClosePutsBackWhatItFound) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // A line as another program left it: 19200 baud, 7E2, hardware flow
  // control, canonical input, and HUPCL, which would drop DTR on the close.
  termios before = pty.settings();
  cfsetispeed(&before, B19200);
  cfsetospeed(&before, B19200);
  before.c_cflag = (before.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
  before.c_lflag |= ICANON | ECHO;
  before.c_iflag |= IXON;
  pty.set(before);
  before = pty.settings();

  platform::PosixSerialPort port({{1, pty.slave()}});
  ASSERT_TRUE(test::Ok(port.open(1)));
  const termios line = pty.settings();
  EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&line), speed_t(B9600));
  EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw: no line editing, no echo of our own";
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "no software flow control, bytes as they are";
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  port.close();
  const termios after = pty.settings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~static_cast<tcflag_t>(HUPCL)) << "all but HUPCL put back";
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PosixPort, CharactersCrossBothWaysInOrder) {
  for (char c : std::string("50000000000000000F")) EXPECT_TRUE(port.writeByte(c));
  std::string seen;
  for (int k = 0; k < 10 && seen.size() < 18; ++k) seen += pty.received();
  EXPECT_EQ(seen, "50000000000000000F");

  pty.send("0A1B2C");
  EXPECT_EQ(readAll(6, 1.0), "0A1B2C");
  char c = 0;
  EXPECT_FALSE(port.readByte(c)) << "nothing more than was sent";
}

// A wait with nothing to read lasts its time-out, whether it is served by the
// terminal's read timer (tenths of a second) or is shorter than one tick.
TEST_F(PosixPort, WaitWithNothingToReadLastsItsTimeOut) {
  for (const double timeout : {0.03, 0.1, 0.25, 0.37}) {
    const auto t0 = Clock::now();
    EXPECT_FALSE(port.waitForByte(timeout)) << timeout;
    const double took = Since(t0);
    EXPECT_GE(took, timeout - 0.005) << timeout;
    EXPECT_LT(took, timeout + 0.1) << timeout;
  }
}

TEST_F(PosixPort, CharacterArrivingDuringAWaitEndsIt) {
  std::thread instrument([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty.send("7");
  });
  const auto t0 = Clock::now();
  const bool got = port.waitForByte(5.0);
  const double took = Since(t0);
  instrument.join();
  EXPECT_TRUE(got);
  EXPECT_LT(took, 1.0) << "the wait ended with the character, not with its time-out";
  char c = 0;
  EXPECT_TRUE(port.readByte(c));
  EXPECT_EQ(c, '7');
}

// A reply announced as a burst: how the instrument sends it must not change
// what is read, nor make a wait outlast its time-out.
struct Burst {
  const char* name;
  int sent;        // characters the instrument sends of the 38
  double charGap;  // seconds between them
  int pauseAfter;  // a pause of 0.15 s after this many (0: none)
};

class PosixPortBurst : public PosixPort, public ::testing::WithParamInterface<Burst> {};

TEST_P(PosixPortBurst, EveryCharacterIsReadInOrderAndAShortReplyEndsInItsTimeOut) {
  const Burst b = GetParam();
  std::string reply;
  for (int k = 0; k < 38; ++k) reply.push_back("0123456789ABCDEF"[k % 16]);
  std::thread instrument([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // measuring
    for (int k = 0; k < b.sent; ++k) {
      pty.send(reply.substr(static_cast<std::size_t>(k), 1));
      if (b.charGap > 0) std::this_thread::sleep_for(std::chrono::duration<double>(b.charGap));
      if (k + 1 == b.pauseAfter) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  port.expectBurst(38);
  constexpr double kTimeout = 0.4;
  std::string got;
  double lastWait = 0;
  char c = 0;
  for (int k = 0; k < 38; ++k) {
    const auto t0 = Clock::now();
    const bool waited = port.waitForByte(kTimeout);
    lastWait = Since(t0);
    if (!waited || !port.readByte(c)) break;
    got.push_back(c);
  }
  instrument.join();
  EXPECT_EQ(got, reply.substr(0, static_cast<std::size_t>(b.sent)));
  if (b.sent < 38) {
    EXPECT_GE(lastWait, kTimeout - 0.005) << "the missing character was waited for";
    EXPECT_LT(lastWait, kTimeout + 0.1) << "and no longer than the time-out";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PosixPortBurst,
    ::testing::Values(Burst{"AtTheLinesRate", 38, platform::PosixSerialPort::kCharSeconds, 0},
                      Burst{"AllAtOnce", 38, 0.0, 0}, Burst{"SlowerThanTheLine", 38, 0.004, 0},
                      Burst{"WithAPauseInTheMiddle", 38, platform::PosixSerialPort::kCharSeconds, 19},
                      Burst{"CutShort", 20, platform::PosixSerialPort::kCharSeconds, 0},
                      Burst{"OnlyTheFirst", 1, 0.0, 0}),
    [](const ::testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

// How a line goes away: the other end of a pseudo-terminal closes (reads
// fail), or the terminal is hung up as when a USB adapter is pulled out
// (reads come back empty at once).
enum class LineGone { OtherEndCloses, TerminalHungUp };

class PosixPortGone : public PosixPort, public ::testing::WithParamInterface<LineGone> {};

TEST_P(PosixPortGone, WaitEndsAtOnceAndCharactersAreRefused) {
  int hangUpFd = -1;
  if (GetParam() == LineGone::TerminalHungUp) {
    hangUpFd = ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (hangUpFd < 0) GTEST_SKIP() << "a second open of the terminal needs root";
  }
  std::thread cable([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (hangUpFd < 0) {
      pty.hangUp();
    } else if (::ioctl(hangUpFd, TIOCVHANGUP) != 0) {
      pty.hangUp();  // not allowed here: the waits below then end as the other case does
    }
  });
  const auto t0 = Clock::now();
  EXPECT_FALSE(port.waitForByte(5.0));
  const double took = Since(t0);
  cable.join();
  EXPECT_LT(took, 1.0) << "a wait on a line that is gone does not run out its time";
  const auto t1 = Clock::now();
  EXPECT_FALSE(port.waitForByte(5.0));
  EXPECT_LT(Since(t1), 1.0);
  EXPECT_FALSE(port.writeByte('5'));
  if (hangUpFd >= 0) ::close(hangUpFd);
}

INSTANTIATE_TEST_SUITE_P(Lines, PosixPortGone,
                         ::testing::Values(LineGone::OtherEndCloses, LineGone::TerminalHungUp),
                         [](const ::testing::TestParamInfo<LineGone>& info) {
                           return info.param == LineGone::OtherEndCloses ? "OtherEndCloses"
                                                                         : "TerminalHungUp";
                         });

TEST_F(PosixPort, SecondOpenOfTheSameDeviceIsRefusedUntilTheFirstCloses) {
  platform::PosixSerialPort other({{1, pty.slave()}});
  const Status refused = other.open(1);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error().find("Com Port 1 (" + pty.slave() + "): "), std::string::npos) << refused.error();
  EXPECT_FALSE(other.isOpen());
  port.close();
  EXPECT_TRUE(test::Ok(other.open(1)));
}

struct OpenError {
  int portNumber;
  const char* device;
  const char* expected;  // in the message
};

class PosixPortOpen : public ::testing::TestWithParam<OpenError> {};

TEST_P(PosixPortOpen, FailureNamesThePortTheDeviceAndTheReason) {
  const OpenError& e = GetParam();
  platform::PosixSerialPort port({{1, e.device}});
  const Status opened = port.open(e.portNumber);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(port.isOpen());
  EXPECT_NE(opened.error().find(e.expected), std::string::npos) << opened.error();
  char c = 0;
  EXPECT_FALSE(port.writeByte('5'));
  EXPECT_FALSE(port.waitForByte(0.01));
  EXPECT_FALSE(port.readByte(c));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PosixPortOpen,
    ::testing::Values(OpenError{1, "/nonexistent/ttyK",
                                "Com Port 1 (/nonexistent/ttyK): No such file or directory"},
                      OpenError{1, "/dev/null", "Com Port 1 (/dev/null): cannot set 9600 8N1: "},
                      OpenError{0, "/dev/null", "Com Port 0: there is no such port"}));

}  // namespace
}  // namespace kx::ui
