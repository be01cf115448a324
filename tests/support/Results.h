#pragma once
// A Status or a Result in a test: as an assertion that shows the reason when
// it fails, and the value with a stand-in when there is none.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/Result.h"

namespace kx::test {

// EXPECT_TRUE(Succeeded(WriteFileAtomically(path, text))) prints the reason
// of a failure.
template <typename R>
::testing::AssertionResult Succeeded(const R& r) {
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.error();
}

// The value, or `fallback` (which may name the reason) when there is none.
template <typename T, typename U>
T ValueOr(const Result<T>& r, U&& fallback) {
  return r ? *r : T(std::forward<U>(fallback));
}

}  // namespace kx::test
