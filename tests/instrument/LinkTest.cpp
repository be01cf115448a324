// The echo handshake, the time-outs on the program's clock and the fault flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// A full command of 18 characters. The tests below count positions in it: the fifth character is 7
// and the third is 0.
const std::string kCommand = "10027F003700CC0070";
// Status, eight fields and two gain indexes, 38 characters in all. The supply field 0340 is the
// one the last decoding test checks.
const std::string kReply =
    "00"
    "0200"
    "0200"
    "0000"
    "0000"
    "0300"
    "0037"
    "0340"
    "01E0"
    "0700";

// Marks the window as existing, so texts planted in its labels are not lost to a new window being
// created. Calibration is not set here; the test that decodes sets it itself.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() { t.app.com.loaded = true; }
  test::TestApp t;
  App& app() { return t.app; }
};

// Each character goes out only after the echo of the one before it. The fake port echoes at once,
// so the clock must not move: any fixed delay in the link would show here.
TEST_F(LinkTest, CommandIsSentCharacterByCharacterWithItsEcho) {
  app().s.intCOMport = 4;
  bool fault = false;
  SndString(app(), kCommand, fault);
  EXPECT_FALSE(fault);
  EXPECT_TRUE(t.port.opened);
  EXPECT_EQ(t.port.openedPort, 4);
  EXPECT_EQ(t.port.written, kCommand);
  EXPECT_EQ(app().com.lblStringSend, kCommand);
  EXPECT_EQ(app().com.lblStringEcho, kCommand);
  EXPECT_TRUE(t.dlg.shown.empty());
  EXPECT_EQ(t.clock.t, 1000.0) << "no waiting when every echo is there";
}

// The command length is fixed, and characters beyond it are dropped without a fault. Too short a
// command is treated differently and refused.
TEST_F(LinkTest, OnlyTheFirstEighteenCharactersAreSent) {
  bool fault = false;
  SndString(app(), kCommand + "FFFF", fault);
  EXPECT_FALSE(fault);
  EXPECT_EQ(t.port.written, kCommand);
}

// Positions count from 1. Flipping the lowest bit turns the fifth character 7 into 6. Nothing may
// be sent after the mismatch, and the wrong character stays visible in the echo label, hence five
// characters there.
TEST_F(LinkTest, WrongFifthEchoStopsTheCommand) {
  t.port.echo = [](int pos, char c) -> std::optional<char> { return pos == 5 ? char(c ^ 1) : c; };
  bool fault = false;
  SndString(app(), kCommand, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(t.port.written, kCommand.substr(0, 5));
  EXPECT_EQ(app().com.lblStringSend, kCommand.substr(0, 5));
  ASSERT_EQ(app().com.lblStringEcho.size(), 5u);
  EXPECT_EQ(app().com.lblStringEcho.substr(0, 4), kCommand.substr(0, 4));
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"Error, Kathrix echoed the wrong character"});
}

// The third character is written but never answered, so three are sent and two echoed. The two
// seconds are spent on that one echo; the earlier ones cost no time.
TEST_F(LinkTest, MissingEchoTimesOutAfterTwoSeconds) {
  t.port.echo = [](int pos, char c) -> std::optional<char> {
    if (pos >= 3) return std::nullopt;
    return c;
  };
  bool fault = false;
  SndString(app(), kCommand, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(t.port.written, kCommand.substr(0, 3));
  EXPECT_EQ(app().com.lblStringEcho, kCommand.substr(0, 2));
  EXPECT_DOUBLE_EQ(t.clock.t - 1000.0, 2.0);  // the echo limit
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{"Error, Kathrix failed to echo character in reasonable time"});
}

// The flag is both input and output. A sequence of calls can pass the same flag along, and after
// the first failure the later calls send nothing and add no warning. The port is still opened and
// the labels are still cleared.
TEST_F(LinkTest, SetFlagSendsNothingButOpensAndClears) {
  app().com.lblStringSend = "old";
  app().com.lblStringEcho = "old";
  bool fault = true;
  SndString(app(), kCommand, fault);
  EXPECT_TRUE(fault);
  EXPECT_TRUE(t.port.opened);
  EXPECT_TRUE(t.port.written.empty());
  EXPECT_EQ(app().com.lblStringSend, "");
  EXPECT_EQ(app().com.lblStringEcho, "");
  EXPECT_TRUE(t.dlg.shown.empty());
}

// The first failure gives the only message. The two calls after it enter with the flag set, so the
// user does not see one warning for each step of the sequence.
TEST_F(LinkTest, PortThatCannotBeOpenedIsAFailedTransfer) {
  t.port.failOpen = true;
  app().s.intCOMport = 3;
  bool fault = false;
  SndString(app(), kCommand, fault);
  EXPECT_TRUE(fault);
  EXPECT_TRUE(t.port.written.empty());
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  // The port's own text names the device and the reason.
  EXPECT_EQ(t.dlg.warnings()[0], "Error, the serial port could not be opened: cannot open device for port 3");
  // The rest of the sequence does nothing and says nothing more.
  SndString(app(), kCmdPing, fault);
  std::string r;
  RecString(app(), r, fault);
  EXPECT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_TRUE(r.empty());
}

// The number is read only when the port is opened. The second command still goes to port 1; after
// the close, the third opens port 3.
TEST_F(LinkTest, OpenPortKeepsItsNumberUntilClosed) {
  bool fault = false;
  app().s.intCOMport = 1;
  SndString(app(), kCmdPing, fault);
  app().s.intCOMport = 3;
  SndString(app(), kCmdPing, fault);
  EXPECT_EQ(t.port.openCount, 1);
  EXPECT_EQ(t.port.openedPort, 1);
  CloseComPort(app());
  EXPECT_FALSE(t.port.opened);
  SndString(app(), kCmdPing, fault);
  EXPECT_EQ(t.port.openCount, 2);
  EXPECT_EQ(t.port.openedPort, 3);
  EXPECT_FALSE(fault);
}

// The receiver replaces the old content of the string and does not append to it. It takes the
// reply only after the command's echoes have been consumed from the same buffer.
TEST_F(LinkTest, ReplyIsReceivedWhole) {
  t.port.onCommand = [](const std::string& cmd) { return cmd == kCmdPing ? kReply : std::string(); };
  bool fault = false;
  SndString(app(), kCmdPing, fault);
  std::string r = "stale";
  RecString(app(), r, fault);
  EXPECT_FALSE(fault);
  EXPECT_EQ(r, kReply);
  EXPECT_TRUE(t.dlg.shown.empty());
}

// The 20 characters that arrived are handed over together with the fault, so a caller can still
// decode them. The wait for the missing one takes the full ten seconds.
TEST_F(LinkTest, ReplyCutAfterTwentyCharactersTimesOut) {
  t.port.onCommand = [](const std::string&) { return kReply.substr(0, 20); };
  bool fault = false;
  SndString(app(), kCommand, fault);
  const double before = t.clock.t;
  std::string r;
  RecString(app(), r, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(r, kReply.substr(0, 20));
  EXPECT_DOUBLE_EQ(t.clock.t - before, 10.0);  // the reply limit
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{"Error, The result string from the Kathrix was interrupted"});
}

// The string is emptied even though nothing is read. The 38 characters stay queued, so the next
// reader of the port will meet them first.
TEST_F(LinkTest, ReceptionWithFlagSetReadsNothing) {
  t.port.onCommand = [](const std::string&) { return kReply; };
  bool fault = false;
  SndString(app(), kCmdPing, fault);
  fault = true;
  std::string r = "stale";
  RecString(app(), r, fault);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(t.port.incoming.size(), 38u) << "the waiting reply stays in the buffer";
  EXPECT_TRUE(t.dlg.shown.empty());
}

// The stray X is taken as the echo of the first character and does not match it. Sending stops
// after that one character.
TEST_F(LinkTest, ExtraCharactersAreReadAsTheNextReply) {
  // The buffer is never emptied: what is waiting is consumed in order.
  t.port.incoming.push_back('X');
  bool fault = false;
  SndString(app(), kCmdPing, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(app().com.lblStringEcho, "X");
  EXPECT_EQ(t.port.written.size(), 1u);
}

// Escape opens the port if necessary but waits for nothing, so it can still be sent when the
// instrument does not answer.
TEST_F(LinkTest, EscapeIsSentWithoutEchoCheck) {
  SndEsc(app());
  EXPECT_TRUE(t.port.opened);
  EXPECT_EQ(t.port.written, std::string(1, '\x27'));
  EXPECT_EQ(t.port.escapes, 1);
  EXPECT_EQ(t.clock.t, 1000.0);
  EXPECT_TRUE(t.dlg.shown.empty());
}

TEST_F(LinkTest, EscapeOnAPortThatCannotBeOpened) {
  t.port.failOpen = true;
  SndEsc(app());
  EXPECT_TRUE(t.port.written.empty());
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("cannot open device for port 1"), std::string::npos);
}

// Six characters instead of eighteen are refused before the first write, since a partial command
// would leave the instrument waiting for the rest.
TEST_F(LinkTest, IncompleteCommandIsNotSent) {
  bool fault = false;
  SndString(app(), "10027F", fault);
  EXPECT_TRUE(fault);
  EXPECT_TRUE(t.port.written.empty());
  EXPECT_EQ(t.dlg.warnings().size(), 1u);
}

// The whole sequence with one flag: settings without a reply, ping with one, then decoding into
// the separate ping row. Supply 0340 gives 832 x 5 / 1024 x 8600 / 1800 = 19.41 V.
TEST_F(LinkTest, SettingsThenPingThenDecode) {
  t.port.onCommand = [](const std::string& cmd) { return cmd == kCmdPing ? kReply : std::string(); };
  for (int k = 1; k <= 10; ++k) app().s.dblCalVar[k] = 1.0;
  bool fault = false;
  SndSettings(app(), fault);
  SndString(app(), kCmdPing, fault);
  std::string r;
  RecString(app(), r, fault);
  DeComposeStringInto(app(), app().s.pingRow, r, fault);
  EXPECT_FALSE(fault);
  EXPECT_EQ(t.port.commands, (std::vector<std::string>{"00000000008F400808", kCmdPing}));
  EXPECT_NEAR(app().s.dblVsupMeasured, 0x340 * 5.0 / 1024 * 8600 / 1800, 1e-12);
}

// A port whose waits can wake early without a character.
class EarlyWakePort : public test::ScriptedPort {
 public:
  using ScriptedPort::ScriptedPort;
  // Counts each wait and notes the longest time asked for. A character already queued ends the
  // wait at once. Otherwise the clock moves by a share of the time-out and the pending echo is
  // queued only at the chosen wait, so a return without a character is the normal case here.
  bool waitForByte(double timeout) override {
    ++waits;
    longestWait = std::max(longestWait, timeout);
    if (!incoming.empty()) return true;
    if (wakeEarly) {
      clock.advance(timeout * wakeAfter);
      if (waits == deliverAtWait) incoming.push_back(pending);
      return !incoming.empty();
    }
    return ScriptedPort::waitForByte(timeout);
  }
  // Keeps the character as a possible echo but does not queue it; waitForByte decides whether it
  // arrives. A refused character is still recorded as written, so a test can count the attempts.
  bool writeByte(char c) override {
    written.push_back(c);
    pending = refuseWrite ? 0 : c;
    return !refuseWrite;
  }
  bool wakeEarly = true;
  double wakeAfter = 0.25;  // the share of the time-out an early wake takes
  double longestWait = 0;
  bool refuseWrite = false;
  int waits = 0;
  // The counter is raised before the comparison, so 0 and negative values never match and no echo
  // comes.
  int deliverAtWait = 0;
  char pending = 0;
};

// App is given the other members, so they must be declared before it and outlive it. The clock
// comes first because the pump and the port are built from it.
struct EarlyWakeApp {
  test::FakeClock clock;
  test::FakeEventPump pump{clock};
  test::ScriptedDialogs dlg;
  test::RecordingCanvas canvas;
  EarlyWakePort port{clock};
  App app{dlg, pump, clock, canvas, port};
};

// An early wake is not a time-out: the link has to look at the clock and wait again. The refused
// short command uses up no waits, so the third wait still belongs to the first character of the
// ping. No later wait matches, so the second character times out.
TEST(LinkWaitTest, EarlyWakeWaitsOnForTheTimeLeft) {
  EarlyWakeApp a;
  a.port.deliverAtWait = 3;  // the echo comes on the third wait, 1.5 s of 2 s gone
  bool fault = false;
  a.port.opened = true;
  SndString(a.app, "5", fault);  // incomplete: refused before anything is sent
  EXPECT_TRUE(fault);
  fault = false;
  a.dlg.clear();
  SndString(a.app, kCmdPing, fault);
  EXPECT_TRUE(fault) << "only the first character is echoed";
  EXPECT_EQ(a.app.com.lblStringEcho, "5");
  EXPECT_EQ(a.dlg.warnings(),
            std::vector<std::string>{"Error, Kathrix failed to echo character in reasonable time"});
}

// Each wait uses a quarter of the time left, so the rest shrinks but never reaches zero. After
// nine waits 2 x 0.75^9 = 0.15 s would still remain, so the number of waits must be limited as
// well as the time.
TEST(LinkWaitTest, PortReturningAtOnceCannotMakeTheWaitSpin) {
  EarlyWakeApp a;
  a.port.opened = true;
  a.port.wakeEarly = true;
  a.port.deliverAtWait = -1;
  // This port wakes after a quarter of what it is asked for, ever smaller
  // waits: the link gives up after a bounded number of them.
  bool fault = false;
  SndString(a.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  EXPECT_LE(a.port.waits, 9);
  EXPECT_EQ(a.dlg.warnings().size(), 1u);
}

// A port that wakes without the clock moving, on a clock that has run for
// long (its readings carry rounding): the link asks again for the time
// left, never for more than its time-out.
TEST(LinkWaitTest, WaitsNeverAskForMoreThanTheTimeOut) {
  EarlyWakeApp a;
  a.clock.t = 1022.0981;  // t + 2 - t and t + 10 - t round up here
  a.port.opened = true;
  a.port.wakeAfter = 0.0;
  a.port.deliverAtWait = -1;
  bool fault = false;
  SndString(a.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  EXPECT_LE(a.port.longestWait, kEchoTimeoutSeconds);
  a.port.longestWait = 0;
  fault = false;
  std::string reply;
  RecString(a.app, reply, fault);
  EXPECT_TRUE(fault);
  EXPECT_GT(a.port.longestWait, 0.0);
  EXPECT_LE(a.port.longestWait, kReplyTimeoutSeconds);
}

// When the port refuses a character there is no echo to expect, so the link must fail at once. No
// wait is started, and the message differs from the one for a missing echo.
TEST(LinkWaitTest, RefusedWriteIsAFault) {
  EarlyWakeApp a;
  a.port.opened = true;
  a.port.refuseWrite = true;
  bool fault = false;
  SndString(a.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(a.port.written.size(), 1u);
  EXPECT_EQ(a.port.waits, 0);
  ASSERT_EQ(a.dlg.warnings().size(), 1u);
  EXPECT_EQ(a.dlg.warnings()[0], "Error, the serial port refused to send a character to the Kathrix");
}

}  // namespace
}  // namespace kx
