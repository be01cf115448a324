#pragma once
// The hexadecimal fields of the instrument's commands and replies.

#include <optional>
#include <string>
#include <string_view>

namespace kx::protocol {

// An integer as its 16-bit two's complement in capital hex, right-aligned in
// a field of `width` zeros: 639 -> "027F", -103 -> "FF99", 8 in two digits
// -> "08". A value with more digits than the width is written whole.
std::string HexField(int value, int width);

// A reply field as the program reads it: hex digits of either case up to the
// first other character, taken as a 16-bit two's complement (8000..FFFF are
// negative). Empty, or starting with another character, reads as 0.
int ReadHexField(std::string_view s);

// A command field as the instrument reads it: only digits and capital A..F,
// all of them. Empty when any other character is in it (or it is empty).
std::optional<unsigned> ParseCommandHex(std::string_view s);

}  // namespace kx::protocol
