// The clock on which the tests let the program's waits pass at once, and the
// lines it is allowed on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Clocks.h"

namespace kx::platform {
namespace {

TEST(WaitSkippingClock, ASleepPassesAtOnceAndCountsAsTimeThatPassed) {
  WaitSkippingClock clock;
  const auto wallStart = std::chrono::steady_clock::now();
  const double t0 = clock.now();
  clock.sleep(10.0);  // the heater ramp
  clock.sleep(-1.0);  // nothing: time never runs back
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_LT(wall, 1.0) << "the sleep must not wait";
  EXPECT_GE(clock.now() - t0, 10.0);
  EXPECT_LT(clock.now() - t0, 10.0 + wall + 0.5);
  // Real time keeps running beneath it: the waits for the instrument, which
  // the port does, still end at their deadlines.
  const double before = clock.now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(clock.now() - before, 0.015);
}

TEST(SteadyClock, SleepsForReal) {
  SteadyClock clock;
  const double t0 = clock.now();
  clock.sleep(0.02);
  EXPECT_GE(clock.now() - t0, 0.015);
}

TEST(SkipWaits, OnlyOnTheSimulatorOrAPseudoTerminalNeverOnAnInstrument) {
  EXPECT_TRUE(MaySkipWaitsOn(true, ""));
  EXPECT_FALSE(MaySkipWaitsOn(false, ""));
  EXPECT_FALSE(MaySkipWaitsOn(false, "/dev/ttyUSB0"));
  EXPECT_FALSE(MaySkipWaitsOn(false, "/dev/null"));
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string pty = ::ptsname(master);
  EXPECT_TRUE(MaySkipWaitsOn(false, pty)) << pty;
  // A link to it (as the tests name their ports) is the same line.
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string link = dir.path().toStdString() + "/pty";
  ASSERT_EQ(::symlink(pty.c_str(), link.c_str()), 0);
  EXPECT_TRUE(MaySkipWaitsOn(false, link));
  ::close(master);
}

TEST(SkipWaits, AskedForOnlyByTheOneValue) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}};
  for (const auto& [value, asked] : cases) {
    ::setenv("KATHRIX_TEST_SKIP_WAITS", value, 1);
    EXPECT_EQ(SkipWaitsAsked(), asked) << value;
  }
  ::unsetenv("KATHRIX_TEST_SKIP_WAITS");
  EXPECT_FALSE(SkipWaitsAsked());
}

}  // namespace
}  // namespace kx::platform
