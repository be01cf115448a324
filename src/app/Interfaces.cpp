/*
 * Blocks the calling thread for a clock's default wait.
 */
#include "app/Interfaces.h"

#include <chrono>
#include <thread>

namespace kx {

void Clock::sleep(double seconds) {
  // Zero, negative or NaN seconds return at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace kx
