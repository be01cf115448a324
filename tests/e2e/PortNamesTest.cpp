// Which device each "Com Port N" opens, and how a user points it elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "instrument/PortNames.h"
#include "platform/PosixSerialPort.h"
#include "sim/SimPort.h"
#include "support/ResultChecks.h"
#include "ui/UiHub.h"

namespace kx::ui {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // Environment variables belong to the whole process, so the change is undone when the object
  // goes out of scope, and a test that runs later sees what was there before.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned. The comma puts both assignments under the one condition.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value, 1);
  }
  // A variable that was absent is removed again, not set to an empty value, since the two differ
  // to whoever reads it.
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  // old_ means something only while had_ is true.
  std::string name_, old_;
  bool had_ = false;
};

#if defined(__linux__)
// Port N maps to ttyUSB(N-1): 1 gives ttyUSB0 and 10 gives ttyUSB9. DeviceForPort also looks at
// the environment, so the KATHRIX_PORT variables of these ports must be unset here.
TEST(PortNames, LinuxDefaultIsTheUsbAdapterNumberedFromZero) {
  EXPECT_EQ(DefaultDeviceForPort(1), "/dev/ttyUSB0");
  EXPECT_EQ(DeviceForPort(1, {}), "/dev/ttyUSB0");
  EXPECT_EQ(DeviceForPort(10, {}), "/dev/ttyUSB9");
  EXPECT_EQ(DeviceSourceForPort(4, {}), "default");
}
#endif

TEST(PortNames, OnlyTheTenPortsHaveADevice) {
  EXPECT_EQ(DeviceForPort(0, {}), "");
  EXPECT_EQ(DeviceForPort(11, {}), "");
  // The override carries the very number asked for, so this shows that the range 1 to 10 holds for
  // overrides too.
  EXPECT_EQ(DeviceForPort(-1, {{-1, "/dev/x"}}), "");
}

TEST(PortNames, CommandLineThenEnvironmentThenDefault) {
  ScopedEnv env("KATHRIX_PORT3", "/dev/ttyACM0");
  EXPECT_EQ(DeviceForPort(3, {}), "/dev/ttyACM0");
  EXPECT_EQ(DeviceSourceForPort(3, {}), "KATHRIX_PORT3");
  const PortOverrides cli = {{3, "/dev/pts/4"}, {5, "/dev/ttyS0"}, {3, "/dev/pts/7"}};
  EXPECT_EQ(DeviceForPort(3, cli), "/dev/pts/7") << "the last --port for a number wins";
  EXPECT_EQ(DeviceSourceForPort(3, cli), "--port 3");
  EXPECT_EQ(DeviceForPort(5, cli), "/dev/ttyS0");
  // Port 2 is not in the list, so entries for other ports leave it at its default.
  EXPECT_EQ(DeviceForPort(2, cli), DefaultDeviceForPort(2));
}

TEST(PortNames, EmptyEnvironmentVariableIsNoOverride) {
  ScopedEnv env("KATHRIX_PORT2", "");
  EXPECT_EQ(DeviceForPort(2, {}), DefaultDeviceForPort(2));
}

// Of the six names three qualify, and sorting gives usbmodem1421, usbserial-A1, usbserial-B2 for
// ports 1 to 3. The tty. twin of B2 is not counted a second time. Port 4 is past the end of the
// list, so it gets a made-up name ending in its own number.
TEST(PortNames, MacTakesTheUsbSerialDevicesInNameOrder) {
  const std::vector<std::string> dev = {"tty.usbserial-B2", "cu.usbserial-B2", "cu.Bluetooth-Incoming-Port",
                                        "cu.usbmodem1421",  "cu.usbserial-A1", "null"};
  EXPECT_EQ(MacDeviceForPort(1, dev), "/dev/cu.usbmodem1421");
  EXPECT_EQ(MacDeviceForPort(2, dev), "/dev/cu.usbserial-A1");
  EXPECT_EQ(MacDeviceForPort(3, dev), "/dev/cu.usbserial-B2");
  EXPECT_EQ(MacDeviceForPort(4, dev), "/dev/cu.usbserial-4");
  EXPECT_EQ(MacDeviceForPort(1, {}), "/dev/cu.usbserial-1");
}

TEST(PortNames, PortOptionParsing) {
  const auto p = ParsePortOverride("3=/dev/ttyUSB1");
  ASSERT_TRUE(test::Ok(p));
  EXPECT_EQ(*p, (std::pair<int, std::string>{3, "/dev/ttyUSB1"}));
  const auto ten = ParsePortOverride("10=COM12");
  ASSERT_TRUE(test::Ok(ten));
  EXPECT_EQ(ten->first, 10);
  // The text is split at the first equals sign only, so a device name may contain more of them.
  const auto withEquals = ParsePortOverride("1=/dev/a=b");
  ASSERT_TRUE(test::Ok(withEquals));
  EXPECT_EQ(withEquals->second, "/dev/a=b");
  for (const char* bad :
       {"", "3", "3=", "=dev", "0=/dev/x", "11=/dev/x", "x=/dev/x", "3a=/dev/x", "-1=/dev/x"}) {
    // The number must be all digits and within 1 to 10, which is why 3a, 0 and 11 are refused.
    // Each refusal shows the expected form.
    const auto refused = ParsePortOverride(bad);
    EXPECT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().find("N=DEVICE"), std::string::npos) << bad;
  }
}

TEST(MakeSerialPort, SimulateGivesTheModelOfTheChosenTube) {
  platform::PortOptions o;
  o.simulate = true;
  o.simTube = "el34";
  auto port = platform::MakeSerialPort(o);
  // The cast only looks at the object; port still owns it and must outlive sim.
  auto* sim = dynamic_cast<sim::SimPort*>(port.get());
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->instrument().tube().name, "EL34");
  EXPECT_TRUE(test::Ok(port->open(4))) << "the simulator sits on whichever port is selected";
}

TEST(MakeSerialPort, UnknownTubeFallsBackToTheDefault) {
  platform::PortOptions o;
  o.simulate = true;
  o.simTube = "6V6";
  auto port = platform::MakeSerialPort(o);
  auto* sim = dynamic_cast<sim::SimPort*>(port.get());
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->instrument().tube().name, "12AX7");
}

TEST(MakeSerialPort, RealPortUsesTheOverrides) {
  platform::PortOptions o;
  // A path that does not exist makes the open fail without any hardware, and finding it in the
  // message proves that the override reached the port.
  o.portOverrides = {{2, "/nonexistent/ttyK"}};
  auto port = platform::MakeSerialPort(o);
  ASSERT_NE(dynamic_cast<platform::PosixSerialPort*>(port.get()), nullptr) << "the port of Linux and macOS";
  const Status opened = port->open(2);
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.error().find("/nonexistent/ttyK"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace kx::ui
