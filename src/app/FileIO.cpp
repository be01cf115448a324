/*
 * Makes and recognises temporary file names, writes contents through a caller's put function, and
 * splits text into lines. TempNameFor and IsTempNameOf share one name layout, so a change to
 * either must be matched in the other. WriteWithFaults consults the installed WriteFaults object,
 * held in one global pointer that InstallWriteFaults sets and restores.
 */
#include "app/FileIO.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>

#include "app/FileIOShared.h"
#include "app/WriteFaults.h"

// The parts of the file layer every system shares. What touches the system
// is in FileIOPosix.cpp and FileIOWindows.cpp.

namespace kx {

namespace {

WriteFaults* gWriteFaults = nullptr;

const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;
// The target's name is cut to this many bytes in a temporary name, so that
// the name stays within the 255 a file name may have.
constexpr std::size_t kMaxNameBytes = 200;

// `name` cut to at most `max` bytes, never inside a UTF-8 sequence (a cut
// letter would make the name invalid where names must be UTF-8).
std::string CutName(const std::string& name, std::size_t max) {
  if (name.size() <= max) return name;
  // name[end] is the first byte dropped; while it is a continuation byte, the cut would split a
  // letter. With max 200 and a three-byte letter at 199 to 201, end moves to 199 and the whole
  // letter goes.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// Folds only A to Z; bytes of non-ASCII letters must match exactly.
bool SameLetters(const std::string& a, const std::string& b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

namespace fileio {

std::string TempNameFor(const std::string& targetName) {
  static std::mt19937_64 rng = [] {
    std::random_device rd;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The clock is mixed in because random_device may be deterministic on some systems.
    std::seed_seq seq{rd(), rd(), static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
    return std::mt19937_64(seq);
  }();
  std::string name = CutName(targetName, kMaxNameBytes) + ".";
  for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
  return name + kTempEnd;
}

bool IsTempNameOf(const std::string& candidate, const std::string& targetName, bool ignoreCase) {
  const std::string prefix = CutName(targetName, kMaxNameBytes) + ".";
  const std::string end = kTempEnd;
  // The exact length makes the offsets below valid.
  if (candidate.size() != prefix.size() + kRandomLetters + end.size()) return false;
  if (!SameLetters(candidate.substr(0, prefix.size()), prefix, ignoreCase)) return false;
  if (candidate.compare(candidate.size() - end.size(), end.size(), end) != 0) return false;
  const std::string letters = candidate.substr(prefix.size(), kRandomLetters);
  return letters.find_first_not_of(kLetters) == std::string::npos;
}

// The pause is capped at the failure limit: with 100 bytes, a failure after 60 and a pause after
// 80, it writes 60, pauses there, then fails.
Status WriteWithFaults(const std::string& contents, int fd, const PutBytes& put) {
  std::size_t limit = contents.size();
  std::size_t pauseAt = std::string::npos;
  bool injected = false;
  WriteFaults* const faults = gWriteFaults;
  if (faults) {
    if (const auto cut = faults->failAfter(contents.size())) {
      injected = true;
      limit = std::min(limit, *cut);
    }
    if (const auto pause = faults->pauseAfter(contents.size())) pauseAt = std::min(limit, *pause);
  }
  std::size_t done = 0;
  for (;;) {
    // Tested before the limit, so a pause at the very end still happens; clearing pauseAt makes it
    // happen once.
    if (done == pauseAt) {
      pauseAt = std::string::npos;
      faults->atPause(fd);
    }
    if (done >= limit) break;
    const std::size_t end = pauseAt != std::string::npos && done < pauseAt ? pauseAt : limit;
    const Result<std::size_t> n = put(contents.data() + done, end - done);
    if (!n) return Fail(n.error());
    // put may take fewer bytes than offered; the loop offers the rest.
    done += *n;
  }
  if (injected) return Fail("write interrupted");
  return Status::Ok();
}

}  // namespace fileio

WriteFaults* InstalledWriteFaults() { return gWriteFaults; }

// Keeps the previous pointer so nested installs unwind in reverse order.
InstallWriteFaults::InstallWriteFaults(WriteFaults& faults)
    : previous_(std::exchange(gWriteFaults, &faults)) {}

InstallWriteFaults::~InstallWriteFaults() { gWriteFaults = previous_; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  // Text after the last break is a line, but a final break adds no empty one: "a\n" gives one
  // line, "a\n\n" two.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace kx
