/*
 * Writes and reads the hexadecimal fields of commands and replies. Reply text is read leniently,
 * as far as its digits go, while command text is refused whole for one wrong character.
 */
#include "protocol/Hex.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kx::protocol {

std::string HexField(int value, int width) {
  // Negative values take their two's complement form: -1 becomes FFFF. The width only pads, so 256
  // at width 2 still gives 100.
  const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  char digits[8];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, bits, 16);
  (void)ec;  // four digits at most: always room
  std::transform(digits, end, digits,
                 [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
  const auto n = static_cast<int>(end - digits);
  std::string field(static_cast<std::size_t>(std::max(width - n, 0)), '0');
  field.append(digits, end);
  return field;
}

int ReadHexField(std::string_view s) {
  const char* first = s.data();
  const char* last = first + s.size();
  unsigned long long whole = 0;
  const auto [end, ec] = std::from_chars(first, last, whole, 16);
  if (ec == std::errc::invalid_argument) return 0;
  // Only the last four digits reach the 16 bits (a run of digits too long
  // for `whole` included).
  const char* tail = end - first > 4 ? end - 4 : first;
  // For 12345 the tail is 2345. The signed cast below then makes 8000 and above negative.
  unsigned low = 0;
  std::from_chars(tail, end, low, 16);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low));
}

std::optional<unsigned> ParseCommandHex(std::string_view s) {
  // Eight digits are the most that fit a 32-bit value, so the conversion below cannot overflow.
  if (s.empty() || s.size() > 8) return std::nullopt;
  const bool capitalHex = std::all_of(
      s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
  if (!capitalHex) return std::nullopt;
  unsigned v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return v;
}

}  // namespace kx::protocol
