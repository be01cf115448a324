#pragma once
// Reading back the text files the program writes: a line cut at its
// separators, and a field read as the one double it must spell exactly.

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

namespace kx::test {

// The fields of a line between its separators; an empty field stays a field.
inline std::vector<std::string> SplitFields(const std::string& line, char sep) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t c = line.find(sep, start);
    f.push_back(line.substr(start, c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return f;
}

// The field as a double; a field with anything besides the number fails the
// test that reads it.
inline double WholeNumber(const std::string& s) {
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(res.ptr, s.data() + s.size()) << "\"" << s << "\"";
  return v;
}

}  // namespace kx::test
