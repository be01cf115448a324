// Names from outside shown on a terminal: control characters escaped, text
// (UTF-8 included) kept.
#include <gtest/gtest.h>

#include <string>

#include "app/PrintableText.h"

namespace kx {
namespace {

// The input is a std::string rather than a C string so that a row can hold a NUL byte in the
// middle; such rows pass the length explicitly.
struct EscapeCase {
  const char* name;
  std::string in;
  std::string out;
};

// Bytes that do not form valid UTF-8 are escaped one by one, so a cut sequence shows as \xe2\x82.
// The C1 control is valid UTF-8 and is escaped all the same. A backslash is not doubled, so the
// output cannot be turned back into the input without doubt.
TEST(PrintableText, ControlCharactersAreEscapedAndTextKept) {
  const EscapeCase cases[] = {
      {"plain", "run-1.kxd", "run-1.kxd"},
      {"empty", "", ""},
      {"line ends and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"clear screen", "\x1b[2Jx", "\\x1b[2Jx"},
      {"bell and delete", std::string("\x07\x7f", 2), "\\x07\\x7f"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"UTF-8 kept", "R\xc3\xb6hre \xe2\x82\xac \xf0\x9f\x94\x8c",
       "R\xc3\xb6hre \xe2\x82\xac \xf0\x9f\x94\x8c"},
      {"C1 control (CSI)",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"lone continuation byte", "\x80", "\\x80"},
      {"cut sequence at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"backslash kept", "C:\\data\\run.kxd", "C:\\data\\run.kxd"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace kx
