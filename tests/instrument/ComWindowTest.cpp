// The communications window's model: start contents, port choice, close,
// recreation after its close box, and the port number taking effect only
// once the port has been closed.

#include <gtest/gtest.h>

#include "instrument/ComWindowEvents.h"
#include "instrument/Measurement.h"
#include "support/Fakes.h"

namespace kx {
namespace {

using test::TestApp;

// The contents of a freshly created window. The placeholders differ in length from label to label
// and are compared exactly. Visibility and port choice are left to the callers, since they depend
// on how the window was opened.
void ExpectStartContents(const ComPanel& c) {
  EXPECT_TRUE(c.loaded);
  EXPECT_FALSE(c.chkDebug);
  EXPECT_TRUE(c.chkcorrection);
  EXPECT_EQ(c.lblValueVa, "---");
  EXPECT_EQ(c.lblStringVf, "---");
  EXPECT_EQ(c.lblCompliance, "--");
  EXPECT_EQ(c.lblStringSend, "0000000000000000");
  EXPECT_EQ(c.lblStringEcho, "0000000000000000");
  EXPECT_EQ(c.lblStat, "--");
  // The arrays are used from index 1, matching the reply's eight fields, so element 0 is not part
  // of the display.
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(c.lblStr[k], "---") << k;
    EXPECT_EQ(c.lblInt[k], "---") << k;
    EXPECT_EQ(c.lblVal[k], "---") << k;
  }
  EXPECT_EQ(c.lblIaRetGainHex, "--");
  EXPECT_EQ(c.lblIaRetGainDec, "---");
  EXPECT_EQ(c.lblIsRetGainDec, "--");
  EXPECT_EQ(c.lblActualAverage, "---");
}

// List index is port number less one for 1 to 10, so port 10 selects entry 9. Other numbers select
// nothing, and creating the window must not write that missing selection back into the setting.
TEST(ComWindow, CreatedHiddenSelectingTheCurrentPort) {
  struct Case {
    int16 port;
    int index;
  };
  for (const Case c : {Case{1, 0}, Case{3, 2}, Case{10, 9}, Case{0, -1}, Case{11, -1}, Case{-2, -1}}) {
    TestApp t;
    t.app.s.intCOMport = c.port;
    EnsureComLoaded(t.app);
    EXPECT_FALSE(t.app.com.visible);
    EXPECT_EQ(t.app.com.cboComNumber, c.index) << c.port;
    EXPECT_EQ(t.app.s.intCOMport, c.port);  // a number without an entry is kept
    ExpectStartContents(t.app.com);
  }
}

// The reverse mapping, entry plus one. Clearing the selection therefore gives port 0, unlike
// window creation, which leaves the number alone.
TEST(ComWindow, ChoosingAnEntrySetsThePortNumber) {
  TestApp t;
  EnsureComLoaded(t.app);
  for (const auto& [index, port] : {std::pair{2, 3}, std::pair{0, 1}, std::pair{9, 10}, std::pair{-1, 0}}) {
    t.app.com.cboComNumber = index;
    cboComNumber_Click(t.app);
    EXPECT_EQ(t.app.s.intCOMport, port) << index;
  }
}

// Follows one window through showing, closing and creation anew. The status text planted between
// two clicks tells the cases apart: it survives while the window is loaded and would be lost if a
// click built a new one.
TEST(ComWindow, DebugShowsItAndAccessAfterTheCloseBoxRecreatesIt) {
  TestApp t;
  t.app.s.intCOMport = 4;
  EnsureComLoaded(t.app);
  cmdDebugCom_Click(t.app);
  EXPECT_TRUE(t.app.com.loaded);
  EXPECT_TRUE(t.app.com.visible);
  // Showing it again does not make a new one.
  t.app.com.lblStat = "11";
  cmdDebugCom_Click(t.app);
  EXPECT_EQ(t.app.com.lblStat, "11");

  t.app.com.chkDebug = true;
  t.app.com.chkcorrection = false;
  // Changes the selection without its click handler, so the port setting stays 4. The new window
  // must take its selection from that setting and show entry 3, not the 7 left behind.
  t.app.com.cboComNumber = 7;
  frmCom_Unload(t.app);
  EXPECT_FALSE(t.app.com.loaded);
  EXPECT_FALSE(t.app.com.visible);

  EnsureComLoaded(t.app);  // as the decoder reading "Voltage Corr." does
  ExpectStartContents(t.app.com);
  EXPECT_FALSE(t.app.com.visible);
  EXPECT_EQ(t.app.com.cboComNumber, 3);

  frmCom_Unload(t.app);
  cmdDebugCom_Click(t.app);
  ExpectStartContents(t.app.com);
  EXPECT_TRUE(t.app.com.visible);
}

// Choosing another port only changes the setting. An open port stays in use until it is closed,
// and the next command then opens the port chosen by that time.
TEST(ComWindow, NewPortTakesEffectOnlyAfterClose) {
  TestApp t;
  t.app.s.intCOMport = 1;
  for (int k = 1; k <= 10; ++k) t.app.s.dblCalVar[k] = 1.0;
  EnsureComLoaded(t.app);
  // Answers only commands starting with 50, with a full reply of 38 characters. Its supply field
  // 032E is 814 steps, about 19 V. Other commands get their echoes but no reply.
  t.port.onCommand = [](const std::string& cmd) -> std::string {
    return cmd.starts_with("50") ? "00" + std::string(24, '0') + "032E" + "0100" + "0000" : "";
  };
  cmdPing_Click(t.app);
  ASSERT_TRUE(t.port.isOpen());
  EXPECT_EQ(t.port.openedPort, 1);

  t.app.com.cboComNumber = 2;  // "Com Port 3"
  cboComNumber_Click(t.app);
  EXPECT_EQ(t.app.s.intCOMport, 3);
  cmdPing_Click(t.app);
  EXPECT_EQ(t.port.openCount, 1);  // still on the old port
  EXPECT_EQ(t.port.openedPort, 1);
  // Each click on ping sends two commands, so two clicks make four. All of them went through the
  // single opening of port 1.
  EXPECT_EQ(t.port.commands.size(), 4u);

  cmdCloseCom_Click(t.app);
  EXPECT_FALSE(t.port.isOpen());
  cmdCloseCom_Click(t.app);  // closing a closed port is harmless
  EXPECT_FALSE(t.port.isOpen());
  cmdPing_Click(t.app);
  EXPECT_EQ(t.port.openCount, 2);
  EXPECT_EQ(t.port.openedPort, 3);
  EXPECT_TRUE(t.dlg.warnings().empty());
}

// Escape has to work from each state, also in the middle of a measurement. CommandUpdate first
// sets the button for the state under test, so the caption checked at the end must come from the
// escape handler.
TEST(ComWindow, SendEscInAnyStateReturnsToIdle) {
  for (MeasStat state : {MeasStat::Idle, MeasStat::Heating, MeasStat::Ready, MeasStat::Measuring}) {
    TestApp t;
    EnsureComLoaded(t.app);
    t.app.s.intMeasStat = state;
    CommandUpdate(t.app);
    cmdEsc_Click(t.app);
    EXPECT_EQ(t.port.escapes, 1);
    EXPECT_EQ(t.port.written, std::string(1, '\x27'));
    EXPECT_EQ(t.app.s.intMeasStat, MeasStat::Idle);
    EXPECT_EQ(t.app.s.cmdMeasStartCaption, "Heater on!");
    EXPECT_TRUE(t.app.s.cmdMeasStartVisible);
  }
}

}  // namespace
}  // namespace kx
