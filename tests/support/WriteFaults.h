#pragma once
// Faults for the next file write, installed for the life of the object:
//
//   test::FailNextWrite cut(100);  // the next write stops after 100 bytes
//   EXPECT_FALSE(SaveSetupToPath(app, path));
//
// Each fault is for one write only; a later write goes through whole.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "app/WriteFaults.h"

namespace kx::test {

class NextWriteFaults : public WriteFaults {
 public:
  // The next write fails after `n` bytes.
  void failNextAfter(std::size_t n) { failAfter_ = n; }
  // The next write stops after `n` bytes and calls `atPause` with the
  // descriptor it writes before it goes on.
  void pauseNextAfter(std::size_t n, std::function<void(int fd)> atPause) {
    pauseAfter_ = n;
    atPause_ = std::move(atPause);
  }

  std::optional<std::size_t> failAfter(std::size_t) override {
    return std::exchange(failAfter_, std::nullopt);
  }
  std::optional<std::size_t> pauseAfter(std::size_t) override {
    return std::exchange(pauseAfter_, std::nullopt);
  }
  void atPause(int fd) override {
    if (const auto call = std::exchange(atPause_, nullptr)) call(fd);
  }

 private:
  std::optional<std::size_t> failAfter_, pauseAfter_;
  std::function<void(int)> atPause_;
};

// NextWriteFaults installed while it lives.
class InstalledNextWriteFaults : public NextWriteFaults {
 public:
  InstalledNextWriteFaults() = default;

 private:
  InstallWriteFaults install_{*this};
};

// The next write fails after `n` bytes, as a full disk would leave it.
class FailNextWrite : public InstalledNextWriteFaults {
 public:
  explicit FailNextWrite(std::size_t n) { failNextAfter(n); }
};

}  // namespace kx::test
