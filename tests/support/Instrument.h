#pragma once
// Pieces the run-loop tests share: the instrument's reply layout, the
// commands it is sent, and a program at rest with the type-0 defaults.

#include <string>
#include <string_view>

#include "app/App.h"
#include "instrument/ComWindowEvents.h"
#include "protocol/Codec.h"
#include "protocol/Hex.h"

namespace kx::test {

// A raw field in four capital hex digits (16-bit two's complement).
inline std::string Hex4(int v) { return protocol::HexField(v, 4); }

// A reply in the instrument's layout: status, Ia, Ia comp, Is, Is comp, Va,
// Vs, Vpower, Vneg, gain indexes (0 and 0). Vpower 0x032E reads about 19 V.
inline std::string InstrumentReply(int ia, int is, int vpower = 0x032E, const std::string& status = "00") {
  return protocol::EncodeReply(status, {ia, ia, is, is, 0x0200, 0x0200, vpower, 0x0100}, 0, 0);
}

// The heater command at 0 V, which switches the heater off.
inline const std::string kHeaterOffCommand = "40" + std::string(16, '0');

// How many of the commands (in any container of strings) start with the code.
template <class Commands>
int CountWithCode(const Commands& commands, std::string_view code) {
  int n = 0;
  for (const auto& c : commands) n += std::string_view(c).starts_with(code) ? 1 : 0;
  return n;
}

// Type 0 with its defaults (Vg -10 .. 0 in 10 intervals at Va 200, Vs 200,
// Vh 6.3: eleven points of one curve), neutral calibration, port 1, every
// region empty and the communications window created.
inline void UseType0AtRest(App& app) {
  AppState& s = app.s;
  s.intMeasType = 0;
  s.cboMeasType = 0;
  s.dblVar1Start = -10;
  s.dblVar1Stop = 0;
  s.intVar1Nintv = 10;
  s.dblVar2[0] = 200;
  s.intVar2Count = 1;
  s.dblConst1 = 200;
  s.dblConst2 = 6.3;
  s.dblDelay = 0;
  for (int k = 1; k <= 10; ++k) s.dblCalVar[k] = 1.0;
  s.intCOMport = 1;
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kStoredRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  EnsureComLoaded(app);
}

}  // namespace kx::test
