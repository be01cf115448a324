#pragma once
// Assertions on a Result or a Status that show the reason when it failed:
//   ASSERT_TRUE(Ok(lib->keep(r)));
//   ASSERT_TRUE(Into(lib->list({}), list));
//   EXPECT_TRUE(Refused(lib->remove(id), error));
//   const std::string text = ValueOr(ReadWholeFile(path), "(unread)");
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/Result.h"

namespace kx::test {

template <typename R>
testing::AssertionResult Ok(const R& result) {
  if (result) return testing::AssertionSuccess();
  return testing::AssertionFailure() << result.error();
}

// Moves the value into `out` when it is there.
template <typename T>
testing::AssertionResult Into(Result<T> result, T& out) {
  if (!result) return testing::AssertionFailure() << result.error();
  out = std::move(*result);
  return testing::AssertionSuccess();
}

// The value, or `fallback` (which may name the reason) when there is none.
template <typename T, typename U>
T ValueOr(const Result<T>& r, U&& fallback) {
  return r ? *r : T(std::forward<U>(fallback));
}

// A call that must fail: success with its reason in `why`; a failure when it
// went through.
template <typename R>
testing::AssertionResult Refused(const R& result, std::string& why) {
  why = result.error();
  if (!result) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "it went through";
}

}  // namespace kx::test
