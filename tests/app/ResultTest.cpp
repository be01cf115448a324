// A Result holds the value or the reason, never both; a Status the same
// without a value.
#include <gtest/gtest.h>

#include <string>

#include "app/Result.h"

namespace kx {
namespace {

Result<int> Halve(int n) {
  if (n % 2 != 0) return Fail("odd: " + std::to_string(n));
  return n / 2;
}

TEST(Result, HoldsTheValueOrTheReason) {
  const auto good = Halve(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  EXPECT_EQ(good.error(), "");
  const auto bad = Halve(7);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "odd: 7");
}

TEST(Result, StringValueAndStringReasonStayApart) {
  const Result<std::string> value = std::string("12AX7");
  const Result<std::string> reason = Fail("no tube");
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(*value, "12AX7");
  EXPECT_FALSE(reason.ok());
  EXPECT_EQ(reason.error(), "no tube");
}

TEST(Status, OkUnlessAReasonIsGiven) {
  const Status ok;
  const Status failed = Fail("port closed");
  EXPECT_TRUE(ok.ok());
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "port closed");
}

}  // namespace
}  // namespace kx
