// Whether the program drives a real instrument or the simulated one is told
// in the main window's title and in the communications window.
#include <gtest/gtest.h>

#include <QLabel>
#include <ostream>
#include <string>

#include "gui/GuiFixture.h"

namespace kx::ui::test {
namespace {

struct TitleCase {
  const char* name;
  bool simulate;
  const char* tube;
  const char* mainTitle;
  const char* comTitle;
};

const TitleCase kCases[] = {
    {"RealPort", false, "12AX7", "Kathrix (V3.10)", "Communications"},
    {"DefaultTube", true, "12AX7", "Kathrix (V3.10) - simulated 12AX7", "Communications - simulated 12AX7"},
    {"TubeNamedInSmallLetters", true, "el34", "Kathrix (V3.10) - simulated EL34",
     "Communications - simulated EL34"},
    // An unknown name runs the default tube, and says that one.
    {"UnknownTube", true, "6V6", "Kathrix (V3.10) - simulated 12AX7", "Communications - simulated 12AX7"},
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class SimulatedShown : public GuiFixture, public ::testing::WithParamInterface<TitleCase> {
 protected:
  void options(Options& o) override {
    o.simulate = GetParam().simulate;
    o.simTube = GetParam().tube;
  }
};

TEST_P(SimulatedShown, TitlesAndTheCommunicationsWindowSayWhatIsOnTheLine) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(window->windowTitle().toStdString(), c.mainTitle);
  auto* com = find<QWidget>("frmCom");
  ASSERT_NE(com, nullptr);
  EXPECT_EQ(com->windowTitle().toStdString(), c.comTitle);
  auto* note = com->findChild<QLabel*>("lblSimulated");
  EXPECT_EQ(note != nullptr, c.simulate);
  if (note) {
    EXPECT_NE(note->text().toStdString().find("no instrument is on the line"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatedShown, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TitleCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace kx::ui::test
