/*
 * Opens the Save Plot window from the main window and checks the files its two buttons write.
 * "Save" names the file after the plot's title, in the current directory, while "Save As ..."
 * takes a name and a filter index queued in the hook beforehand. A successful save hides the
 * window and a failed one leaves it open.
 */
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "gui/GuiFixture.h"
#include "platform/QtCanvas.h"

namespace kx::ui::test {
namespace {

using SavePlotGui = GuiFixture;

// A file that can't be opened gives an empty array, which fails the comparison with a signature; a
// file shorter than n gives what it has.
QByteArray head(const char* path, int n) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(n);
}

TEST_F(SavePlotGui, OpensFromTheMainWindowWithItsControls) {
  auto* open = find<QPushButton>("cmdSavePlot");
  ASSERT_NE(open, nullptr);
  open->click();
  auto* w = find<QWidget>("frmSavePlot");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Save Plot");
  auto* frame = w->findChild<QGroupBox*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), "Save Plot");
  EXPECT_EQ(find<QPushButton>("cmdSavePlot1")->text(), "Save As ...");
  EXPECT_EQ(find<QPushButton>("cmdSavePlot2")->text(), "Save");
  EXPECT_EQ(find<QLabel>("lblFileName")->text(), "Save As:  Title.bmp");
}

TEST_F(SavePlotGui, SaveWritesTheShownPictureUnderTheTitle) {
  find<QPushButton>("cmdSavePlot")->click();
  find<QPushButton>("cmdSavePlot2")->click();
  EXPECT_FALSE(find<QWidget>("frmSavePlot")->isVisible());
  const QImage saved("Title.bmp");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(551, 361));
  EXPECT_EQ(head("Title.bmp", 2), QByteArray("BM"));
  // Comparing two QImages compares their formats too, and the file may load in another format than
  // the canvas uses, so the canvas picture is converted first.
  EXPECT_EQ(saved, hub->canvas().image().convertToFormat(saved.format()));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(SavePlotGui, TitleWithAPathIsSavedInTheCurrentDirectory) {
  // Each slash turns into an underscore and the dots stay, so "../x/y" becomes the plain file name
  // ".._x_y" and can't lead out of the directory.
  typeAndEnter("txtTitle", "../x/y");
  find<QPushButton>("cmdSavePlot")->click();
  EXPECT_EQ(find<QLabel>("lblFileName")->text(), "Save As:  .._x_y.bmp");
  find<QPushButton>("cmdSavePlot2")->click();
  EXPECT_TRUE(QFile::exists(".._x_y.bmp"));
}

TEST_F(SavePlotGui, SaveAsByFilterAndFailureKeepsTheWindow) {
  find<QPushButton>("cmdSavePlot")->click();
  hook.fileNames.push_back("no/such/dir/plot.bmp");
  find<QPushButton>("cmdSavePlot1")->click();
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find("no/such/dir/plot.bmp"), std::string::npos);
  EXPECT_TRUE(find<QWidget>("frmSavePlot")->isVisible());

  hook.fileNames.push_back("curves");
  // Filter indexes count from 0. The filter decides the format written, but the name stays as
  // typed: "curves" holds PNG data and gets no extension.
  hook.selectedFilters.push_back(1);  // PNG chosen, no extension typed
  find<QPushButton>("cmdSavePlot1")->click();
  EXPECT_FALSE(find<QWidget>("frmSavePlot")->isVisible());
  EXPECT_EQ(head("curves", 4), QByteArray("\x89PNG"));
  EXPECT_FALSE(QFile::exists("curves.png"));
}

TEST_F(SavePlotGui, ClosingUnloadsTheWindow) {
  find<QPushButton>("cmdSavePlot")->click();
  auto* w = find<QWidget>("frmSavePlot");
  ASSERT_NE(w, nullptr);
  // Closing hides the widget without deleting it, so w stays valid and is the window shown again
  // below, now with the new title.
  w->close();
  EXPECT_FALSE(hub->app().savePlot.loaded);
  EXPECT_FALSE(w->isVisible());
  typeAndEnter("txtTitle", "EL34");
  find<QPushButton>("cmdSavePlot")->click();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(find<QLabel>("lblFileName")->text(), "Save As:  EL34.bmp");
}

// On a larger window the plot is larger; "Save" writes the standard
// 551 x 361 picture unless "at the size shown" is checked.
TEST_F(SavePlotGui, StandardSizeOrTheSizeShown) {
  window->resize(1500, 950);
  QApplication::processEvents();
  auto* pic = find<QWidget>("picScreen");
  ASSERT_NE(pic, nullptr);
  // The plot must exceed the standard size, or the two saved pictures could not be told apart.
  ASSERT_GT(pic->width(), 551);
  ASSERT_GT(pic->height(), 361);
  EXPECT_EQ(hub->canvas().pixelSize(), pic->size());
  // Copied before the saving starts, as the size the second picture must have.
  const QSize shown = pic->size();

  find<QPushButton>("cmdSavePlot")->click();
  auto* box = find<QCheckBox>("chkShownSize");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "at the size shown");
  EXPECT_FALSE(box->isChecked());
  find<QPushButton>("cmdSavePlot2")->click();
  EXPECT_EQ(QImage("Title.bmp").size(), QSize(551, 361));

  find<QPushButton>("cmdSavePlot")->click();
  box = find<QCheckBox>("chkShownSize");
  EXPECT_FALSE(box->isChecked());  // each opening starts at the standard size
  box->click();
  EXPECT_TRUE(hub->app().savePlot.chkShownSize);
  // Writes over the Title.bmp of the first save, so the size read next comes from this one.
  find<QPushButton>("cmdSavePlot2")->click();
  EXPECT_EQ(QImage("Title.bmp").size(), shown);
}

}  // namespace
}  // namespace kx::ui::test
