/*
 * Rewrites text byte by byte so that a terminal shows it without obeying it. Printable copies
 * plain ASCII, names tab and line ends, and asks PrintableSequence about bytes from 0x80 up; what
 * that rejects goes to AppendHex.
 */
#include "app/PrintableText.h"

#include <cstdio>

namespace kx {

namespace {

// The buffer holds exactly the four characters of an escape such as \x1b and the terminating zero.
void AppendHex(std::string& out, unsigned char c) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02x", c);
  out += buf;
}

// Length of the well-formed UTF-8 sequence at `s[i]` that stands for a
// printable character (0 when it is not one).
std::size_t PrintableSequence(std::string_view s, std::size_t i) {
  // `b` does not check the end of the text; `cont` does, so it must come before any look at a
  // later byte.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c >= 0xC2 && c <= 0xDF) {
    if (!cont(1)) return 0;
    return c == 0xC2 && b(1) < 0xA0 ? 0 : 2;  // U+0080..U+009F are controls
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (const std::size_t n = c >= 0x80 ? PrintableSequence(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only one byte is consumed, so reading resumes right behind it: a cut-off E2 82 before "A"
      // gives \xe2\x82A and the "A" survives.
      AppendHex(out, c);
      ++i;
    }
  }
  return out;
}

}  // namespace kx
