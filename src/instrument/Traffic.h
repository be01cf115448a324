#pragma once
// The traffic shown in the communications window: what each command carries
// and what each reply said, written into the window's model from the codec's
// plain values. Showing is all it does; when the window is painted is the
// event pump's business.

#include <optional>

#include "app/Panels.h"
#include "protocol/Codec.h"

namespace kx {

// The set points of a measure or apply command: values, integers, hex fields
// ("---" for a set point whose integer does not fit its field).
void ShowSetPoints(ComPanel& com, const protocol::SetPoints& v, const protocol::SetPointFields& f);
// A heater command: zeros for Va, Vs and Vg, the heater voltage unrounded.
void ShowHeater(ComPanel& com, double volts, const std::optional<int>& field);
void ShowSettings(ComPanel& com, const protocol::SettingsCodes& c);
void ShowReply(ComPanel& com, const protocol::Reply& r);
// A command being sent: the Send and Echo lines start empty and grow by one
// character per character sent and echoed.
void ShowCommandStart(ComPanel& com);
void ShowSent(ComPanel& com, char c);
void ShowEcho(ComPanel& com, char c);

}  // namespace kx
