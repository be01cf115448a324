#pragma once
// Invariant checks for the fuzz targets. A broken invariant is a finding like
// a crash: it prints what broke and where, then aborts so that libFuzzer keeps
// the input as a crash artifact.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kx::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* cond, const std::string& detail) {
  std::fprintf(stderr, "\n==== invariant broken at %s:%d: %s\n", file, line, cond);
  if (!detail.empty()) std::fprintf(stderr, "==== %s\n", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// Printable form of arbitrary bytes for the messages.
inline std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out + "\"";
}

inline std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Reads the fuzz input front to back: a few control bytes, then text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  std::size_t size() const { return n_; }
  std::uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  // Up to max bytes.
  std::string take(std::size_t max) {
    const std::size_t k = max < n_ ? max : n_;
    std::string s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    n_ -= k;
    return s;
  }
  std::string rest() { return take(n_); }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

}  // namespace kx::fuzz

#define KX_CHECK(cond, detail)                                          \
  do {                                                                  \
    if (!(cond)) ::kx::fuzz::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
