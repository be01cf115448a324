// Placeholders until the codec and link land; delete this file when they do.
#include "instrument/Codec.h"
#include "instrument/Link.h"

namespace kx {
void SndSettings(App&, bool&) {}
void ComposeMeasString(App&, int, std::string&, const std::string&, bool&) {}
void SetFilament(App&, double, bool&) {}
void DeComposeString(App&, int, const std::string&, bool&) {}
void DeComposeStringInto(App&, std::array<double, 7>&, const std::string&, bool&) {}
void SndString(App&, const std::string&, bool&) {}
void RecString(App&, std::string&, bool&) {}
void SndEsc(App&) {}
void CloseComPort(App& app) { app.port.close(); }
}  // namespace kx
