/*
 * Reads monotonic seconds, adds up skipped sleeps, and decides from the environment and the device
 * path whether skipping is allowed.
 */
#include "platform/Clocks.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kx::platform {

double SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void WaitSkippingClock::sleep(double seconds) {
  if (seconds > 0) skipped_ += seconds;
}

bool SkipWaitsAsked() {
  const char* v = std::getenv("KATHRIX_TEST_SKIP_WAITS");
  return v && std::strcmp(v, "1") == 0;
}

bool MaySkipWaitsOn(bool simulated, const std::string& device) {
  if (simulated) return true;
  std::error_code ec;
  // Links are resolved first, so one leading to /dev/pts/3 passes; a path that cannot be resolved
  // gives false.
  const std::string real = std::filesystem::canonical(device, ec).string();
  return !ec && real.rfind("/dev/pts/", 0) == 0;
}

}  // namespace kx::platform
