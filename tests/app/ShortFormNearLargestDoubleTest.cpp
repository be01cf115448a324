// Found by fuzzing the number texts: the largest numbers a field accepts were
// written back as a text the field itself refuses ("1.79769313486232e+308" is
// beyond the double range once rounded to 15 digits).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "app/NumberText.h"

namespace kx {
namespace {

TEST(ShortFormNearLargestDouble, AcceptedValueIsWrittenAsATextThatReadsBack) {
  const char* const typed[] = {"1.7976931348623157e308", "-1.7976931348623157e308", "1.79769313486231571e308",
                               "1.7976931348623155e308"};
  for (const char* text : typed) {
    const auto v = ParseNumber(text);
    ASSERT_TRUE(v.has_value()) << text;
    const std::string shown = ShortForm(*v);
    const auto back = ParseNumber(shown);
    ASSERT_TRUE(back.has_value()) << text << " is shown as " << shown << ", which is refused";
    EXPECT_LE(std::fabs(*back - *v), 6e-15 * std::fabs(*v)) << text << " shown as " << shown;
    EXPECT_EQ(ParseNumber(FilePrintForm(*v)), back) << text;
  }
}

}  // namespace
}  // namespace kx
