#pragma once
// Readable failure messages for the measurement state and the outcomes of the
// long operations: the state by its name and its stored number.

#include <ostream>

#include "app/State.h"

namespace kx {

inline std::ostream& operator<<(std::ostream& os, MeasStat s) {
  static constexpr const char* kNames[] = {"Idle",  "Heating",  "HeatingToFull", "HeaterSwitchingOff",
                                           "Ready", "Measuring"};
  const int v = static_cast<int>(s);
  return os << (v >= 0 && v <= 5 ? kNames[v] : "MeasStat") << " (" << v << ")";
}

inline std::ostream& operator<<(std::ostream& os, Outcome o) {
  switch (o) {
    case Outcome::Completed:
      return os << "Completed";
    case Outcome::Aborted:
      return os << "Aborted";
    case Outcome::LinkFault:
      return os << "LinkFault";
  }
  return os << "Outcome (" << static_cast<int>(o) << ")";
}

}  // namespace kx
