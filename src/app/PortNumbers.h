#pragma once
// The serial ports the program offers, "Com Port 1" .. "Com Port 10": the
// numbers intCOMport may hold for a port to open. Apart from the state record
// so that the ports and their names need not see the record.

#include <string>

namespace kx {

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 10;
inline constexpr bool IsPortNumber(int n) { return n >= kFirstPort && n <= kLastPort; }
// The range as messages write it: "1..10".
inline std::string PortRangeText() { return std::to_string(kFirstPort) + ".." + std::to_string(kLastPort); }

}  // namespace kx
