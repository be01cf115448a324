#pragma once
// Which device "Com Port N" (N = 1..10) opens.
//
//   Windows  COMN.
//   Linux    /dev/ttyUSB<N-1>: Com Port 1 is /dev/ttyUSB0, the first USB serial
//            adapter plugged in (FTDI, CH340, CP210x, PL2303 adapters appear
//            under this name).
//   macOS    the N-th of the USB serial devices /dev/cu.usbserial* and
//            /dev/cu.usbmodem*, in the order of their names; when fewer are
//            plugged in, /dev/cu.usbserial-<N> (which then does not exist).
//
// Each port can be pointed at any device without rebuilding: the command-line
// option --port N=DEVICE first, then the environment variable
// KATHRIX_PORT<N>=DEVICE, then the default above.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/PortNumbers.h"
#include "app/Result.h"

namespace kx {

using PortOverrides = std::vector<std::pair<int, std::string>>;

// The device of "Com Port N"; empty when N lies outside 1..10. A later entry
// of `overrides` for the same N wins over an earlier one.
std::string DeviceForPort(int n, const PortOverrides& overrides);

// Where the device name came from, for messages: "--port 3", "KATHRIX_PORT3"
// or "default".
std::string DeviceSourceForPort(int n, const PortOverrides& overrides);

// The platform's default of "Com Port N" (N within 1..10).
std::string DefaultDeviceForPort(int n);

// The macOS rule, given the names found in /dev ("cu.usbserial-A1", ...).
std::string MacDeviceForPort(int n, std::vector<std::string> devNames);

// Parses the argument of --port: "N=DEVICE" with N in 1..10 and a device
// that is not empty, as the port number and the device. A failure says what
// the option wants.
Result<std::pair<int, std::string>> ParsePortOverride(std::string_view text);

}  // namespace kx
