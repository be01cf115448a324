/*
 * Port numbers fall through three sources in turn, and an empty value in either of the first two
 * counts as absent. The lookup of the device and the lookup of its source make the same tests in
 * the same order, so a change to one must be made in the other or messages name the wrong source.
 * Nothing is cached: the environment, and on macOS the /dev folder, is read again when a call gets
 * that far.
 */
#include "instrument/PortNames.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kx {

namespace {

const char* EnvOverride(int n) {
  const std::string name = "KATHRIX_PORT" + std::to_string(n);
  const char* v = std::getenv(name.c_str());
  return v && *v ? v : nullptr;
}

// The result points into `overrides` and lasts only while that vector is unchanged. The loop runs
// to the end so that a later entry wins; an entry with an empty device is skipped and does not
// cancel an earlier one.
const std::string* CommandLineOverride(int n, const PortOverrides& overrides) {
  const std::string* found = nullptr;
  for (const auto& [port, device] : overrides)
    if (port == n && !device.empty()) found = &device;
  return found;
}

}  // namespace

std::string MacDeviceForPort(int n, std::vector<std::string> devNames) {
  std::vector<std::string> usb;
  for (auto& name : devNames)
    if (name.rfind("cu.usbserial", 0) == 0 || name.rfind("cu.usbmodem", 0) == 0)
      usb.push_back(std::move(name));
  // Directory order is unspecified, so the sort makes the numbering repeatable. With
  // cu.usbserial-A1 and cu.usbmodem5, port 1 is the usbmodem device, port 2 the usbserial one, and
  // port 3 falls back to /dev/cu.usbserial-3.
  std::sort(usb.begin(), usb.end());
  if (n >= 1 && static_cast<std::size_t>(n) <= usb.size())
    return "/dev/" + usb[static_cast<std::size_t>(n - 1)];
  return "/dev/cu.usbserial-" + std::to_string(n);
}

std::string DefaultDeviceForPort(int n) {
#if defined(_WIN32)
  return "COM" + std::to_string(n);
#elif defined(__APPLE__)
  std::vector<std::string> names;
  // With an error code the iterator starts at its end when /dev cannot be opened, so the list
  // stays empty and the fallback name is used.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
    names.push_back(entry.path().filename().string());
  return MacDeviceForPort(n, std::move(names));
#else
  return "/dev/ttyUSB" + std::to_string(n - 1);
#endif
}

std::string DeviceForPort(int n, const PortOverrides& overrides) {
  if (!IsPortNumber(n)) return {};
  if (const std::string* d = CommandLineOverride(n, overrides)) return *d;
  if (const char* env = EnvOverride(n)) return env;
  return DefaultDeviceForPort(n);
}

std::string DeviceSourceForPort(int n, const PortOverrides& overrides) {
  if (!IsPortNumber(n)) return {};
  if (CommandLineOverride(n, overrides)) return "--port " + std::to_string(n);
  if (EnvOverride(n)) return "KATHRIX_PORT" + std::to_string(n);
  return "default";
}

Result<std::pair<int, std::string>> ParsePortOverride(std::string_view text) {
  // Only the first '=' splits, so "3=/dev/x=y" gives port 3 and the device /dev/x=y. The number
  // must be consumed whole: "3 =x" is refused because from_chars stops at the space.
  const std::size_t eq = text.find('=');
  int n = 0;
  const std::string_view number = text.substr(0, eq);
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (eq == std::string_view::npos || number.empty() || ec != std::errc() ||
      end != number.data() + number.size() || !IsPortNumber(n) || eq + 1 >= text.size())
    return Fail("--port wants N=DEVICE with N from " + std::to_string(kFirstPort) + " to " +
                std::to_string(kLastPort) + ", got \"" + std::string(text) + "\"");
  return std::pair<int, std::string>{n, std::string(text.substr(eq + 1))};
}

}  // namespace kx
