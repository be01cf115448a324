/*
 * Drives the save-plot window through its event handlers on a fake application and checks three
 * records: the window's state in app.savePlot, the saves noted by the canvas, and the dialogs
 * noted by the dialog fake. A save is recorded as name and format joined by a bar, with "|shown"
 * added when the on-screen size was chosen. The window has to be opened with cmdSavePlot_Click
 * before either save button is used. A successful save closes it, so a further save needs another
 * opening, while a cancelled, refused or failed one leaves it open.
 */
#include <gtest/gtest.h>

#include <string>

#include "graph/PlotExport.h"
#include "support/Fakes.h"

namespace kx {
namespace {

struct SavePlot : ::testing::Test {
  test::TestApp t;
  App& app = t.app;
  const std::string filter =
      "bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png|SVG drawing (*.svg)|*.svg|JPEG image (*.jpg)|*.jpg";
};

TEST_F(SavePlot, OpeningShowsTheTitleFileName) {
  cmdSavePlot_Click(app);
  EXPECT_TRUE(app.savePlot.loaded);
  EXPECT_TRUE(app.savePlot.visible);
  EXPECT_EQ(app.savePlot.titleFileName, "Title.bmp");
  EXPECT_EQ(app.savePlot.lblFileName, "Save As:  Title.bmp");
}

TEST_F(SavePlot, SaveWritesTheTitleNameAndClosesTheWindow) {
  cmdSavePlot_Click(app);
  cmdSavePlot2_Click(app);
  ASSERT_EQ(t.canvas.saved.size(), 1u);
  EXPECT_EQ(t.canvas.saved[0], "Title.bmp|bmp");
  EXPECT_FALSE(app.savePlot.loaded);
  EXPECT_FALSE(app.savePlot.visible);
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST_F(SavePlot, TitleNameIsFixedWhenTheWindowLoads) {
  cmdSavePlot_Click(app);
  app.s.txtTitle = "changed";
  cmdSavePlot_Click(app);  // already open: shown again, not reloaded
  cmdSavePlot2_Click(app);
  EXPECT_EQ(t.canvas.saved.at(0), "Title.bmp|bmp");
  // The save just above closed the window, so this opening loads it again and takes the new title.
  app.s.txtTitle = "changed";
  cmdSavePlot_Click(app);
  EXPECT_EQ(app.savePlot.titleFileName, "changed.bmp");
}

// Each character that could form a path or is barred from file names becomes one underscore,
// control characters included. Dots stay, so "../../x" turns into ".._.._x". A device name gets a
// leading underscore in either case, but only when it is the whole title: "con" is changed,
// "console" is not. An empty title leaves just the extension.
TEST_F(SavePlot, TitleFileNameStaysInTheCurrentDirectory) {
  struct {
    const char* title;
    const char* file;
  } cases[] = {{"", ".bmp"},
               {"12AX7 at 250 V", "12AX7 at 250 V.bmp"},
               {"../../x", ".._.._x.bmp"},
               {"/etc/passwd", "_etc_passwd.bmp"},
               {"C:\\Windows\\x", "C__Windows_x.bmp"},
               {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g.bmp"},
               {"tab\there\nline", "tab_here_line.bmp"},
               {"con", "_con.bmp"},
               {"LPT1", "_LPT1.bmp"},
               {"console", "console.bmp"},
               {"Röhre", "Röhre.bmp"}};
  for (const auto& c : cases) {
    // A new application for each row, because the name is fixed at loading and the saved list must
    // hold exactly one entry.
    test::TestApp a;
    a.app.s.txtTitle = c.title;
    cmdSavePlot_Click(a.app);
    EXPECT_EQ(a.app.savePlot.titleFileName, c.file) << c.title;
    EXPECT_EQ(a.app.savePlot.lblFileName, std::string("Save As:  ") + c.file);
    cmdSavePlot2_Click(a.app);
    ASSERT_EQ(a.canvas.saved.size(), 1u);
    EXPECT_EQ(a.canvas.saved[0], std::string(c.file) + "|bmp");
  }
}

TEST_F(SavePlot, SaveAsOffersTheFiltersWithBitmapFirst) {
  cmdSavePlot_Click(app);
  // The dialog fake answers from this queue, so the name must be pushed before the click; an empty
  // queue acts as Cancel.
  t.dlg.fileNames.push_back("/tmp/plot.bmp");
  cmdSavePlot1_Click(app);
  ASSERT_EQ(t.dlg.shown.size(), 1u);
  EXPECT_EQ(t.dlg.shown[0].kind, "save");
  EXPECT_EQ(t.dlg.shown[0].text, filter);
  EXPECT_EQ(t.canvas.saved.at(0), "/tmp/plot.bmp|bmp");
  EXPECT_FALSE(app.savePlot.loaded);
}

// A known extension beats the chosen filter, whatever its letter case. The filter, counted from 0
// in the order of the filter string, matters only for a name without extension, and an index
// beyond the list, such as 7, falls back to bitmap. The name itself is passed on exactly as typed.
TEST_F(SavePlot, SaveAsFormatByExtensionOrFilterNameAsTyped) {
  struct {
    const char* typed;
    int filter;
    const char* saved;  // empty: refused
  } cases[] = {
      {"curves", 0, "curves|bmp"},  // no extension added
      {"curves", 1, "curves|png"},  // the filter decides
      {"curves", 2, "curves|svg"},
      {"curves", 3, "curves|jpg"},
      {"curves", 7, "curves|bmp"},
      {"curves.PNG", 0, "curves.PNG|png"},  // the extension decides
      {"curves.svg", 0, "curves.svg|svg"},
      {"curves.bmp", 1, "curves.bmp|bmp"},
      {"curves.jpg", 0, "curves.jpg|jpg"},
      {"curves.JPEG", 2, "curves.JPEG|jpg"},
      {"dir.png/curves", 0, "dir.png/curves|bmp"},  // a dot in a folder's name is no extension
      {"curves.txt", 0, ""},                        // another kind of file: refused
      {"curves.gif", 1, ""},
      {"curves.", 0, ""},
  };
  for (const auto& c : cases) {
    test::TestApp a;
    cmdSavePlot_Click(a.app);
    a.dlg.fileNames.push_back(c.typed);
    a.dlg.selectedFilters.push_back(c.filter);
    cmdSavePlot1_Click(a.app);
    if (*c.saved) {
      ASSERT_EQ(a.canvas.saved.size(), 1u) << c.typed;
      EXPECT_EQ(a.canvas.saved[0], c.saved);
      EXPECT_TRUE(a.dlg.warnings().empty()) << c.typed;
    } else {
      EXPECT_TRUE(a.canvas.saved.empty()) << c.typed;
      ASSERT_EQ(a.dlg.warnings().size(), 1u) << c.typed;
      // The window shows the error text of PlotFormatOf unchanged, so both paths word a refusal
      // alike.
      EXPECT_EQ(a.dlg.warnings()[0], PlotFormatOf(c.typed).error());
      EXPECT_NE(a.dlg.warnings()[0].find(c.typed), std::string::npos);
      EXPECT_TRUE(a.app.savePlot.visible) << c.typed << ": the window stays open for another name";
    }
  }
  // A batch run's plot follows the same rule.
  EXPECT_EQ(*PlotFormatOf("run/plot.jpeg"), "jpg");
  EXPECT_EQ(
      PlotFormatOf("plot.tif").error(),
      "The plot cannot be saved as plot.tif: a plot is saved as a .bmp, .png, .svg or .jpg file (or under a "
      "name without extension, as a bitmap)");
  EXPECT_EQ(*PlotFormatOf("plot"), "bmp");
}

// Unchecked, "at the size shown" saves the standard 551 x 361 picture; checked,
// the picture as large as the window shows it. The title's "Save" follows it
// too.
TEST_F(SavePlot, StandardSizeUnlessTheShownSizeIsChosen) {
  cmdSavePlot_Click(app);
  EXPECT_FALSE(app.savePlot.chkShownSize);
  t.dlg.fileNames.push_back("a.png");
  cmdSavePlot1_Click(app);
  cmdSavePlot_Click(app);
  EXPECT_FALSE(app.savePlot.chkShownSize);  // a new window starts unchecked
  app.savePlot.chkShownSize = true;
  t.dlg.fileNames.push_back("b.png");
  cmdSavePlot1_Click(app);
  cmdSavePlot_Click(app);
  // Has to be set again: the save of b.png closed the window and the reopened one starts
  // unchecked.
  app.savePlot.chkShownSize = true;
  cmdSavePlot2_Click(app);
  ASSERT_EQ(t.canvas.saved.size(), 3u);
  EXPECT_EQ(t.canvas.saved[0], "a.png|png");
  EXPECT_EQ(t.canvas.saved[1], "b.png|png|shown");
  EXPECT_EQ(t.canvas.saved[2], "Title.bmp|bmp|shown");
}

TEST_F(SavePlot, CancelledDialogWritesNothingAndKeepsTheWindow) {
  cmdSavePlot_Click(app);
  cmdSavePlot1_Click(app);  // no name scripted: cancelled
  EXPECT_TRUE(t.canvas.saved.empty());
  EXPECT_TRUE(app.savePlot.loaded);
  EXPECT_TRUE(app.savePlot.visible);
}

TEST_F(SavePlot, UnwritableFileWarnsWithNameAndReasonAndKeepsTheWindow) {
  // Stays set for the whole test, so both save buttons meet the same failure.
  t.canvas.failSave = true;
  cmdSavePlot_Click(app);
  cmdSavePlot2_Click(app);
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_EQ(t.dlg.warnings()[0], "The plot could not be saved as Title.bmp: simulated failure");
  EXPECT_TRUE(app.savePlot.loaded);
  EXPECT_TRUE(app.savePlot.visible);

  // No new opening is needed here, since the failed save left the window loaded.
  t.dlg.fileNames.push_back("/readonly/plot.png");
  cmdSavePlot1_Click(app);
  ASSERT_EQ(t.dlg.warnings().size(), 2u);
  EXPECT_EQ(t.dlg.warnings()[1], "The plot could not be saved as /readonly/plot.png: simulated failure");
  EXPECT_TRUE(app.savePlot.visible);
}

// Unloading by hand must drop the remembered file name just as a save does; otherwise the second
// opening would still offer Title.bmp.
TEST_F(SavePlot, ClosingUnloadsAndTheNextOpeningStartsAfresh) {
  cmdSavePlot_Click(app);
  frmSavePlot_Unload(app);
  EXPECT_FALSE(app.savePlot.loaded);
  EXPECT_FALSE(app.savePlot.visible);
  app.s.txtTitle = "EL34";
  cmdSavePlot_Click(app);
  EXPECT_EQ(app.savePlot.lblFileName, "Save As:  EL34.bmp");
}

}  // namespace
}  // namespace kx
