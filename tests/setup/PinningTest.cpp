/*
 * Exercises the pin-assignment window against the program state it edits. Opening copies intPins
 * into the thirteen boxes, a click copies the boxes back, and unloading leaves the stored entries
 * alone. intPins holds 21 entries, of which 0 to 12 have a box. Setting a box in a test does not
 * fire its click, so the tests call the event functions themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "setup/Pinning.h"
#include "setup/SetupFile.h"
#include "support/Fakes.h"

namespace kx {
namespace {

class PinningTest : public ::testing::Test {
 protected:
  void SetUp() override { Form1_Load(app); }
  // Mimics a user's choice: writing the box alone stores nothing, so the click handler must
  // follow. The window has to be open first, because storing is skipped while it is closed.
  void choose(int element, int function) {
    app.pin.cboPin[element] = function;
    cboPin_Click(app);
  }
  test::TestApp t;
  App& app = t.app;
};

TEST_F(PinningTest, FunctionListIsInOrder) {
  const char* const expected[15] = {"",         "anode",    "screen",   "grid",     "cathode",
                                    "H1 (int)", "H2 (int)", "H1 (ext)", "H2 (ext)", "H1 (bat)",
                                    "H2 (bat)", "aux 1",    "aux 2",    "aux 3",    "n.c."};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(std::string(kPinFunctions[i]), expected[i]) << i;
}

TEST_F(PinningTest, StartsBlankAndClosed) {
  for (int i = 0; i < 21; ++i) EXPECT_EQ(app.s.intPins[i], 0) << i;
  EXPECT_FALSE(app.s.blnPinsForm);
  EXPECT_FALSE(app.pin.loaded);
}

TEST_F(PinningTest, OpeningShowsTheStoredEntriesWithoutOverwritingThem) {
  // Descending values from 14 to 2 give each pin its own non-blank entry, so a box filled from the
  // wrong pin would show.
  for (int i = 0; i < 13; ++i) app.s.intPins[i] = static_cast<int16>(14 - i);
  cmdPinsOn_Click(app);
  EXPECT_TRUE(app.pin.loaded);
  EXPECT_TRUE(app.pin.visible);
  EXPECT_TRUE(app.s.blnPinsForm);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(app.pin.cboPin[i], 14 - i) << i;
    EXPECT_EQ(app.s.intPins[i], 14 - i) << i;
  }
}

TEST_F(PinningTest, AnodeForPin3SurvivesCloseAndReopen) {
  cmdPinsOn_Click(app);
  choose(3, 1);
  EXPECT_EQ(app.s.intPins[3], 1);
  frmPin_Unload(app);
  EXPECT_FALSE(app.s.blnPinsForm);
  EXPECT_FALSE(app.pin.loaded);
  EXPECT_EQ(app.s.intPins[3], 1);
  cmdPinsOn_Click(app);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(app.pin.cboPin[i], i == 3 ? 1 : 0) << i;
  EXPECT_EQ(std::string(kPinFunctions[app.pin.cboPin[3]]), "anode");
}

TEST_F(PinningTest, AClickStoresAllThirteenBoxes) {
  cmdPinsOn_Click(app);
  app.pin.cboPin[0] = 2;  // changed without its own Click yet
  app.pin.cboPin[12] = 14;
  choose(5, 4);
  EXPECT_EQ(app.s.intPins[0], 2);
  EXPECT_EQ(app.s.intPins[5], 4);
  EXPECT_EQ(app.s.intPins[12], 14);
}

TEST_F(PinningTest, NothingIsStoredOrClearedWhileTheWindowIsClosed) {
  app.s.intPins[4] = 3;
  // State and box differ, 3 against 9, so a copy in either direction would be visible.
  app.pin.cboPin[4] = 9;
  StorePins(app);
  EXPECT_EQ(app.s.intPins[4], 3);
  ClearPins(app);
  EXPECT_EQ(app.s.intPins[4], 3);
  EXPECT_EQ(app.pin.cboPin[4], 9);
}

TEST_F(PinningTest, ClearBlanksThirteenAndKeepsEntries13To20) {
  // No entry starts at zero: entries 0 to 14 get 1 to 15, and entries 15 to 20 get 1 to 6.
  for (int i = 0; i < 21; ++i) app.s.intPins[i] = static_cast<int16>(i % 15 + 1);
  cmdPinsOn_Click(app);
  cmdPinsClear_Click(app);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(app.pin.cboPin[i], 0) << i;
    EXPECT_EQ(app.s.intPins[i], 0) << i;
  }
  for (int i = 13; i < 21; ++i) EXPECT_EQ(app.s.intPins[i], i % 15 + 1) << i;
}

TEST_F(PinningTest, NoSelectionIsStoredAsMinusOne) {
  cmdPinsOn_Click(app);
  choose(7, -1);
  EXPECT_EQ(app.s.intPins[7], -1);
  frmPin_Unload(app);
  cmdPinsOn_Click(app);
  EXPECT_EQ(app.pin.cboPin[7], -1);
}

TEST_F(PinningTest, OpenWindowShowsLoadedEntriesOnlyAfterReopening) {
  const std::string path = "PinningTest_loaded.kxs";
  app.s.intPins[2] = 3;  // "grid" for pin 2
  ASSERT_TRUE(SaveSetupToPath(app, path));
  app.s.intPins[2] = 0;
  cmdPinsOn_Click(app);
  ASSERT_EQ(app.pin.cboPin[2], 0);
  // Loading updates the state but not the boxes of an open window, so the box stays at 0 until
  // reopening copies the 3 into it.
  ASSERT_TRUE(LoadSetupFromPath(app, path));
  EXPECT_EQ(app.s.intPins[2], 3);
  EXPECT_EQ(app.pin.cboPin[2], 0);
  frmPin_Unload(app);
  cmdPinsOn_Click(app);
  EXPECT_EQ(app.pin.cboPin[2], 3);
}

TEST_F(PinningTest, ShowingAnOpenWindowKeepsItsBoxes) {
  cmdPinsOn_Click(app);
  app.pin.cboPin[1] = 6;  // chosen, Click not yet arrived
  // Hidden but still loaded: showing it again must not refill the boxes from intPins, or the
  // pending 6 would revert to 0.
  app.pin.visible = false;
  cmdPinsOn_Click(app);
  EXPECT_TRUE(app.pin.visible);
  EXPECT_EQ(app.pin.cboPin[1], 6);
}

TEST_F(PinningTest, ClosingTheMainWindowClosesThePinWindow) {
  cmdPinsOn_Click(app);
  Form1_Unload(app);
  EXPECT_FALSE(app.pin.loaded);
  EXPECT_FALSE(app.s.blnPinsForm);
}

}  // namespace
}  // namespace kx
