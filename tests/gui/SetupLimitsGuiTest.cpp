// "Open Setup" in the window with a file whose values would drive the tube
// past the instrument's limits: the window tells the line and the value,
// and every field keeps what it showed.
#include <QPushButton>
#include <fstream>

#include "app/FileIO.h"
#include "gui/GuiFixture.h"
#include "setup/MeasTypes.h"
#include "setup/SetupFile.h"

namespace kx::ui::test {
namespace {

struct SetupLimitsGui : GuiFixture {
  // The window's own set-up of type 2, saved, with one line replaced.
  std::string fileWith(const std::string& name, std::vector<std::pair<int, std::string>> edits) {
    hub->app().s.cboMeasType = 2;
    hub->call(cboMeasType_Click);
    const auto text = SetupFileText(hub->app().s);
    EXPECT_TRUE(text) << text.error();
    std::vector<std::string> lines = SplitLines(text ? *text : "");
    for (const auto& [line, replacement] : edits) lines.at(static_cast<std::size_t>(line - 1)) = replacement;
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
    return path;
  }
  QString field(const char* name) { return find<QLineEdit>(name)->text(); }
};

TEST_F(SetupLimitsGui, AnOutOfRangeFileIsToldAndTheFieldsStay) {
  const struct {
    const char* file;
    std::vector<std::pair<int, std::string>> edits;
    const char* says;
  } cases[] = {
      {"heater50.kxs",
       {{17, " 50000 Constant 2 (*1000)"}},
       "Line 17: constant 2 (Vh) is 50 V, outside 0 to 19.5 V"},
      {"vs900.kxs",
       {{16, " 900000 Constant 1 (*1000)"}},
       "Line 16: constant 1 (Vs) is 900 V, outside 0 to 400 V"},
      {"grid50.kxs", {{20, " 50000 stepping variable:    1 "}}, "Line 20: stepping value 1 (Vg) is 50 V"},
      {"ext100.kxs",
       {{1, " 100000 external heater voltage (*1000)"},
        {2, " 1 external heater flag"},
        {17, " 90000 Constant 2"}},
       "Line 1: the external heater supply is 100 V, outside 1 to 40 V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = fileWith(c.file, c.edits);
    // Shown in the window before the file is opened.
    typeAndEnter("txtConst1", "150");
    const QString const1 = field("txtConst1"), const2 = field("txtConst2"), var2 = field("txtVar2");
    const AppState before = hub->app().s;
    hook.shown.clear();
    hook.fileNames.push_back(path);
    find<QPushButton>("cmdOpenSetup")->click();
    QApplication::processEvents();
    const auto w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("\"" + path + "\" was not loaded. "), std::string::npos) << w[0];
    EXPECT_NE(w[0].find(c.says), std::string::npos) << w[0];
    EXPECT_TRUE(hub->app().s == before);
    EXPECT_EQ(field("txtConst1"), const1);
    EXPECT_EQ(field("txtConst2"), const2);
    EXPECT_EQ(field("txtVar2"), var2);
  }
}

}  // namespace
}  // namespace kx::ui::test
