// The real serial port code on a pseudo-terminal of the test's own: what it
// leaves in the line settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "e2e/PortKinds.h"
#include "support/ResultChecks.h"

namespace kx {
namespace {

class SerialLines : public ::testing::TestWithParam<test::PortKind> {};

TEST_P(SerialLines, OpenClearsHangUpOnCloseAndCloseDoesNotBringItBack) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const auto hangUpOnClose = [master] {
    termios t{};
    EXPECT_EQ(::tcgetattr(master, &t), 0);
    return (t.c_cflag & HUPCL) != 0;
  };
  // A serial device starts with it set (a pseudo-terminal does not, so it
  // is set here): its last close would drop DTR.
  termios t{};
  ASSERT_EQ(::tcgetattr(master, &t), 0);
  t.c_cflag |= HUPCL;
  ASSERT_EQ(::tcsetattr(master, TCSANOW, &t), 0);
  ASSERT_TRUE(hangUpOnClose());

  const auto port = test::MakePort(GetParam(), {{1, slave}});
  ASSERT_TRUE(test::Ok(port->open(1)));
  EXPECT_FALSE(hangUpOnClose());
  port->close();
  EXPECT_FALSE(hangUpOnClose()) << "the settings of before the open were put back";
  ::close(master);
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialLines, ::testing::ValuesIn(test::kPortKinds), test::PortKindName);

}  // namespace
}  // namespace kx
