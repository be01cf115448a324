// The instrument side of the protocol: echo, replies, kept state, ranges,
// compliance and the injected faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Circuit.h"
#include "sim/Instrument.h"
#include "sim/SimPort.h"
#include "support/ResultChecks.h"

namespace kx::sim {
namespace {

const std::string kSettingsAuto = "00000000008F400808";
const std::string kPing = "500000000000000000";

class InstrumentTest : public ::testing::Test {
 protected:
  // Sends a command; returns everything sent back.
  std::string send(const std::string& cmd) {
    // receive() appends to out and does not replace it, so the result holds the echoes followed by
    // any reply.
    std::string out;
    for (char c : cmd) inst.receive(c, out);
    return out;
  }
  static int Field(const std::string& reply, int k) {
    // A reply is 2 status digits, eight fields of 4 digits and two gain indexes of 2 digits, 38 in
    // all. Fields count from 1, and field k starts at 4k - 2, so field 7 starts at 26. The 16-bit
    // cast makes FFFF read as -1.
    return static_cast<std::int16_t>(
        std::stoul(reply.substr(static_cast<std::size_t>(4 * k - 2), 4), nullptr, 16));
  }
  // GoogleTest builds a new fixture for each test, so settings, counts and log start fresh. The
  // dereference needs a name that FindTube knows.
  Instrument inst{*FindTube("12AX7")};
};

TEST_F(InstrumentTest, EchoesEveryCharacterAndRepliesOnlyToMeasureAndPing) {
  EXPECT_EQ(send(kSettingsAuto), kSettingsAuto);
  EXPECT_EQ(send("400000000000000070"), "400000000000000070");
  EXPECT_EQ(send("20027F003700CC0070"), "20027F003700CC0070");
  EXPECT_EQ(send("300000000000000000"), "300000000000000000");
  // Codes 00, 40, 20 and 30 bring back their 18 echoes alone. Codes 10 and 50 add the reply of 38
  // characters, 56 in all.
  const std::string measured = send("10027F003700CC0070");
  ASSERT_EQ(measured.size(), 18u + 38u);
  EXPECT_EQ(measured.substr(0, 18), "10027F003700CC0070");
  const std::string pinged = send(kPing);
  EXPECT_EQ(pinged.size(), 18u + 38u);
  EXPECT_EQ(inst.commands().size(), 6u);
  EXPECT_EQ(inst.rejectedCommands(), 0);
}

TEST_F(InstrumentTest, EchoComesBeforeTheReplyCharacterByCharacter) {
  std::string out;
  // These are 17 of the 18 characters. The reply may start only after the echo of the last one: 17
  // + 1 + 38 = 56.
  for (char c : std::string("10027F003700CC007")) {
    inst.receive(c, out);
  }
  EXPECT_EQ(out.size(), 17u) << "nothing but echoes before the last character";
  inst.receive('0', out);
  EXPECT_EQ(out.size(), 56u);
}

TEST_F(InstrumentTest, ReplyLayout) {
  send(kSettingsAuto);
  const std::string r = send("10027F003700CC0070").substr(18);
  for (char c : r) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << r;
  EXPECT_EQ(r.substr(0, 2), "00");
  EXPECT_EQ(r.substr(2, 4), r.substr(6, 4)) << "second anode reading";
  // Supply near 19.5 V: 19.5 x 1800 / 8600 x 1024 / 5 = 835.8.
  EXPECT_EQ(Field(r, 7), 836);
  // The negative supply of field 8 decodes below zero.
  const double vneg = 24.5 * 5 * (Field(r, 8) / 1024.0 - 1) + 5;
  // One step of field 8 is worth 24.5 x 5 / 1024 = 0.12 V, so the tolerance has room for rounding
  // to a whole step. A field of 514 gives -56.01 V.
  EXPECT_NEAR(vneg, -56.0, 0.2);
  // Field 5 is the anode output as it was set (field 027F).
  EXPECT_EQ(Field(r, 5), 0x27F);
  EXPECT_EQ(r.substr(34, 2), "0" + std::to_string(inst.lastReading().iaGainIndex));
}

TEST_F(InstrumentTest, KeepsWhatItWasLastGiven) {
  // Split into its parts this is 00, 00000000, 84, 01, 02, 05. The screen range comes before the
  // anode range here, while a reply gives the anode's gain index first.
  send(
      "00000000008401020"
      "5");  // compliance 100 mA, 2X averaging, Is range 2, Ia range 5
  EXPECT_EQ(inst.complianceLimit(), 100);
  EXPECT_EQ(inst.averagingCode(), 1);
  EXPECT_EQ(inst.isRangeCode(), 2);
  EXPECT_EQ(inst.iaRangeCode(), 5);
  send("400000000000000070");
  // The last four digits are the heater field: 0070 is 112 of 1024. The voltage goes with the
  // square root of that share of the 19.5 V supply, here 6.45 V.
  EXPECT_NEAR(inst.heaterVolts(), 19.5 * std::sqrt(112.0 / 1024), 1e-12);
  send("20027F003700CC0070");
  // After the code come anode, screen, grid and heater, four digits each. The supply is taken off
  // the anode's value; the grid field 00CC is 204 steps below zero, or -9.97 V.
  EXPECT_NEAR(inst.anodeVolts(), 0x27F / circuit::kHvStepsPerVolt - 19.5, 1e-12);
  EXPECT_NEAR(inst.gridVolts(), -204 * 50.0 / 1023, 1e-12);
  EXPECT_EQ(inst.screenVolts(), 0) << "the field of 0 V at 19 V supply is below 0 V here";
  send("300000000000000000");
  EXPECT_EQ(inst.anodeVolts(), 0);
  EXPECT_GT(inst.heaterVolts(), 6) << "the end of a run leaves the heater on";
}

TEST_F(InstrumentTest, PositiveGridFieldIsTwosComplement) {
  // FF99 is -103 as a signed 16-bit number. The field counts steps below zero, so the grid ends at
  // +103 x 50 / 1023 = 5.03 V.
  send("20027F0037FF990070");
  EXPECT_NEAR(inst.gridVolts(), 103 * 50.0 / 1023, 1e-12);
}

TEST_F(InstrumentTest, AutoRangePicksTheLargestGainThatFits) {
  send(kSettingsAuto);
  const double step = circuit::kVoltsPerStep / circuit::kShuntOhm * 1000;  // mA per step at gain 1
  for (const char* cmd : {"10027F003700CC0070", "1002BF003700300070", "1003A0003700000070"}) {
    send(cmd);
    const Reading& r = inst.lastReading();
    const int g = r.iaGainIndex;
    // The current divided by the step and multiplied by the gain is the converter's count, which
    // ends at 1023.
    EXPECT_LE(r.ia / step * circuit::kGainTable[g], 1023) << cmd;
    // The next gain up must not fit. A count above 1022.5 rounds to 1023 or more, hence that
    // bound. Index 7 is left out because the test has no higher gain to compare with.
    if (g < 7) {
      EXPECT_GT(r.ia / step * circuit::kGainTable[g + 1], 1022.5) << cmd;
    }
    // One averaging setting serves both currents. The higher of the two gain indexes picks it, so
    // the current that needs more gain decides.
    EXPECT_EQ(r.averaging, circuit::kAutoAveragingTable[std::max(r.iaGainIndex, r.isGainIndex)]);
  }
}

TEST(InstrumentNoise, ReproducibleFromItsSeedAndOfTheGivenSize) {
  // Anode and screen readings at one point, n times.
  auto readings = [](double percent, std::uint64_t seed, int n) {
    // A new instrument for each call starts the noise from its seed again, which lets two calls be
    // compared reading by reading.
    Instrument inst(*FindTube("EL34"));
    inst.setNoise(percent, seed);
    std::string out;
    for (char c : kSettingsAuto) inst.receive(c, out);
    for (char c : std::string("10") + "1500" + "1500" + "00F5" + "0400")
      inst.receive(c, out);  // Va, Vs 250, Vg -12
    std::vector<std::pair<double, double>> r;
    for (int i = 0; i < n; ++i) {
      const Reading m = inst.measure();
      r.emplace_back(m.ia, m.is);
    }
    return r;
  };
  const auto exact = readings(0, 7, 3);
  // The exact currents are divisors further down, so the test stops here if the tube hardly
  // conducts.
  ASSERT_GT(exact[0].first, 10);
  EXPECT_EQ(exact[0], exact[2]) << "no noise: the model's currents every time";
  EXPECT_EQ(readings(2, 7, 50), readings(2, 7, 50)) << "the same seed, the same readings";
  EXPECT_NE(readings(2, 7, 50), readings(2, 8, 50));
  // The spread of the readings around the exact one is the percentage asked
  // for, for both currents.
  const auto noisy = readings(2, 11, 4000);
  double sumA = 0, sumA2 = 0, sumS = 0, sumS2 = 0;
  for (const auto& [ia, is] : noisy) {
    const double a = ia / exact[0].first - 1, s = is / exact[0].second - 1;
    sumA += a, sumA2 += a * a, sumS += s, sumS2 += s * s;
  }
  const double n = static_cast<double>(noisy.size());
  // The mean of 4000 readings with a spread of 2 percent strays by about 0.02 / sqrt(4000) =
  // 0.0003, so 0.002 is a wide margin.
  EXPECT_NEAR(sumA / n, 0, 0.002);
  EXPECT_NEAR(std::sqrt(sumA2 / n), 0.02, 0.002);
  EXPECT_NEAR(sumS / n, 0, 0.002);
  EXPECT_NEAR(std::sqrt(sumS2 / n), 0.02, 0.002);
}

TEST_F(InstrumentTest, FixedRangeClipsAtFullScale) {
  send("00000000008F010707");  // ranges 0 - 1 mA, no averaging
  send("1003A0003700000070");  // 12AX7 at about 250 V and 0 V grid: some mA
  const std::string r = inst.lastReading().reply;
  // The reading keeps the model's current as it is; the clipping shows in the reply's field.
  EXPECT_GT(inst.lastReading().ia, 1.5);
  EXPECT_EQ(inst.lastReading().iaGainIndex, 7);
  EXPECT_EQ(Field(r, 1), 1023);
  // Both indexes stay at 7: a clipped current does not move a fixed range to a lower gain.
  EXPECT_EQ(r.substr(34, 4), "0707");
}

TEST_F(InstrumentTest, ComplianceLimitSetsStatusEleven) {
  Instrument big(*FindTube("300B"));
  std::string out;
  for (char c : std::string("00"
                            "00000000"
                            "A2"
                            "40"
                            "08"
                            "08"))
    big.receive(c, out);  // 25 mA
  // Without emptying out before each command, offset 18 would not be the status of the latest
  // reply.
  out.clear();
  // Heater field 00B0 is 176, or 19.5 x sqrt(176 / 1024) = 8.08 V, which heats the cathode before
  // the measurement.
  for (char c : std::string("4000000000000000B0")) big.receive(c, out);
  out.clear();
  for (char c : std::string("10027F003700000070")) big.receive(c, out);  // 200 V, grid 0: far over 25 mA
  EXPECT_GT(big.lastReading().ia, 25);
  EXPECT_EQ(out.substr(18, 2), "11");
  out.clear();
  // The same measurement with compliance 00 must give status 00. This ties the 11 to the limit and
  // shows that the status does not stick.
  for (char c : std::string("00"
                            "00000000"
                            "00"
                            "40"
                            "08"
                            "08"))
    big.receive(c, out);  // compliance off
  out.clear();
  for (char c : std::string("10027F003700000070")) big.receive(c, out);
  EXPECT_EQ(out.substr(18, 2), "00");
}

TEST_F(InstrumentTest, EscapeResetsTheInstrument) {
  send("400000000000000070");
  std::string out;
  for (char c : std::string("10027F")) inst.receive(c, out);
  inst.receive('\x27', out);
  EXPECT_EQ(out, "10027F") << "no echo of the escape";
  EXPECT_EQ(inst.heaterVolts(), 0);
  // The partial command is gone: a full command after it is understood.
  EXPECT_EQ(send(kPing).size(), 56u);
  // The length of 56 alone would not prove this: the six old characters and twelve of the ping
  // would also fill an 18-character measurement command. The logged text settles it.
  EXPECT_EQ(inst.commands().back(), kPing);
  EXPECT_EQ(inst.commands()[1], "'");
}

TEST_F(InstrumentTest, CommandsItDoesNotKnowAreLoggedAndIgnored) {
  EXPECT_EQ(send("60000000000000000000").size(), 20u);  // unknown code, then two characters
  EXPECT_EQ(inst.rejectedCommands(), 1);
  send("0000000000000000");  // completes "00" + 16: "0000000000000000" + "00" -> settings with code 00 ("off
                             // !")
  EXPECT_EQ(send("10027F003700CC00g0").size(), 18u) << "a bad digit: echoed, never measured";
  // The unknown code and the bad digit are counted, the settings command between them is not. An
  // unknown code still uses up 18 characters, so the two left over begin the next command.
  EXPECT_EQ(inst.rejectedCommands(), 2);
  EXPECT_EQ(inst.received().size(), 20u + 16u + 18u);
}

// An instrument left running keeps a log of bounded size: the latest
// commands and characters, in order, and the counts of all of them.
TEST_F(InstrumentTest, TheLogKeepsTheLatestTrafficWithinItsBounds) {
  // With a limit of K this sends 3K + 5 commands, so the log overflows more than once and does not
  // end on a multiple of K.
  const std::size_t commands = 3 * Instrument::kLoggedCommands + 5;
  std::string sent;
  for (std::size_t k = 0; k < commands; ++k) {
    // Heater commands, each with its number in the last digits.
    char cmd[19];
    // Fourteen fixed characters and four hex digits make 18, and the terminator fills the 19th
    // place. The modulo keeps the number to four digits.
    std::snprintf(cmd, sizeof cmd, "40000000000000%04X", static_cast<unsigned>(k % 0x10000));
    send(cmd);
    sent += cmd;
    ASSERT_LE(inst.commands().size(), Instrument::kLoggedCommands);
    // The character log may grow to twice its limit, while the command log has to stay within its
    // own after each command.
    ASSERT_LE(inst.received().size(), 2 * Instrument::kLoggedCharacters);
  }
  EXPECT_EQ(inst.commandCount(), commands);
  EXPECT_EQ(inst.receivedCount(), sent.size());
  ASSERT_EQ(inst.commands().size(), Instrument::kLoggedCommands);
  char last[19];
  std::snprintf(last, sizeof last, "40000000000000%04X", static_cast<unsigned>((commands - 1) % 0x10000));
  EXPECT_EQ(inst.commands().back(), last);
  std::snprintf(last, sizeof last, "40000000000000%04X",
                static_cast<unsigned>((commands - Instrument::kLoggedCommands) % 0x10000));
  // Numbering starts at 0, so of 3K + 5 commands the last is 3K + 4 and the oldest kept is 2K + 5.
  EXPECT_EQ(inst.commands().front(), last) << "the oldest kept command";
  ASSERT_GE(inst.received().size(), Instrument::kLoggedCharacters);
  EXPECT_EQ(inst.received(), sent.substr(sent.size() - inst.received().size())) << "the latest characters";
}

struct FaultCase {
  const char* spec;
  std::size_t sentBack;  // characters sent back for a ping
  bool wrongAt5;
};

class InstrumentFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InstrumentFaultTest, InjectedFaultShapesWhatComesBack) {
  const FaultCase& c = GetParam();
  Instrument inst(*FindTube("12AX7"));
  const auto faults = ParseFaults(c.spec);
  ASSERT_TRUE(test::Ok(faults));
  inst.faults = *faults;
  std::string out;
  for (char ch : kPing) inst.receive(ch, out);
  EXPECT_EQ(out.size(), c.sentBack) << c.spec;
  if (c.wrongAt5) {
    ASSERT_GE(out.size(), 5u);
    EXPECT_NE(out[4], kPing[4]);
    EXPECT_EQ(out.substr(0, 4), kPing.substr(0, 4));
    EXPECT_EQ(out.substr(5, 13), kPing.substr(5, 13));
  } else if (!out.empty()) {
    EXPECT_EQ(out.substr(0, std::min<std::size_t>(out.size(), 18)),
              kPing.substr(0, std::min<std::size_t>(out.size(), 18)));
  }
}

// noecho:7 is silent from the seventh character on and leaves 6. cut:20 leaves 18 + 20 = 38, cut:0
// the echoes alone. Faults joined by a comma act together.
INSTANTIATE_TEST_SUITE_P(Specs, InstrumentFaultTest,
                         ::testing::Values(FaultCase{"", 56, false}, FaultCase{"silence", 0, false},
                                           FaultCase{"noecho:7", 6, false},
                                           FaultCase{"wrongecho:5", 56, true}, FaultCase{"cut:20", 38, false},
                                           FaultCase{"cut:0", 18, false},
                                           FaultCase{"wrongecho:5,cut:20", 38, true}));

// Faults that start in the middle of a session, as a run meets them: the
// first ping is answered whole, the second one is not.
TEST(InstrumentFaults, CutFromALaterCommandAndGarbageBetweenReplies) {
  struct Case {
    const char* spec;
    std::string secondAnswer;  // what the second ping gets back
    std::size_t firstAnswer;   // characters sent back for the first ping
  };
  Instrument clean(*FindTube("12AX7"));
  std::string whole;
  for (char ch : kPing) clean.receive(ch, whole);
  ASSERT_EQ(whole.size(), 56u);
  const std::string garbage(kGarbage);
  for (const Case& c : {Case{"cut:20@36", whole.substr(0, 38), 56}, Case{"cut:0@19", whole.substr(0, 18), 56},
                        Case{"cut:20@18", whole.substr(0, 38), 38}, Case{"garbage:18", whole, 56 + 3},
                        Case{"garbage:20", whole.substr(0, 2) + garbage + whole.substr(2), 56}}) {
    SCOPED_TRACE(c.spec);
    Instrument inst(*FindTube("12AX7"));
    const auto faults = ParseFaults(c.spec);
    ASSERT_TRUE(test::Ok(faults));
    inst.faults = *faults;
    std::string first, second;
    for (char ch : kPing) inst.receive(ch, first);
    EXPECT_EQ(first.size(), c.firstAnswer);
    for (char ch : kPing) inst.receive(ch, second);
    EXPECT_EQ(second, c.secondAnswer);
  }
  // The stray characters are no echo of anything the program sends.
  for (char g : garbage) EXPECT_EQ(std::string("0123456789ABCDEF'").find(g), std::string::npos);
}

TEST(InstrumentFaults, ForcedComplianceAndBadSpecs) {
  const auto f = ParseFaults("compliance");
  ASSERT_TRUE(test::Ok(f));
  EXPECT_TRUE(f->forceCompliance);
  for (const char* bad : {"noecho", "noecho:", "noecho:x", "cut:-1", "wrongecho:0", "loud", "silence:3",
                          "cut:5@", "cut:5@0", "cut:@3", "garbage", "garbage:0"}) {
    const auto g = ParseFaults(bad);
    EXPECT_FALSE(g) << bad;
    EXPECT_FALSE(g.error().empty()) << bad;
  }
  const auto h = ParseFaults("bogus");
  EXPECT_FALSE(h);
  EXPECT_NE(h.error().find("bogus"), std::string::npos);
}

TEST(SimPortTest, OpensOnlyTheTenPorts) {
  SimPort port;
  const Status zero = port.open(0);
  EXPECT_FALSE(zero);
  EXPECT_NE(zero.error().find("Com Port 0"), std::string::npos);
  EXPECT_FALSE(port.open(11));
  EXPECT_TRUE(test::Ok(port.open(10)));
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.openedPort(), 10);
  port.failOpen("device busy");
  port.close();
  const Status busy = port.open(3);
  EXPECT_FALSE(busy);
  EXPECT_NE(busy.error().find("device busy"), std::string::npos);
}

TEST(SimPortTest, UnknownTubeFallsBackAndSaysSo) {
  SimPortOptions o;
  o.tube = "6V6";
  SimPort port(o);
  // An unknown name does not stop construction; tubeKnown() tells the caller that another tube was
  // taken.
  EXPECT_FALSE(port.tubeKnown());
  EXPECT_EQ(port.instrument().tube().name, "12AX7");
}

TEST(SimPortTest, ClosingDropsWhatWasBuffered) {
  double waited = 0;
  SimPortOptions o;
  o.idleWait = [&](double s) { waited += s; };
  SimPort port(o);
  ASSERT_TRUE(test::Ok(port.open(1)));
  EXPECT_TRUE(port.writeByte('5'));
  EXPECT_TRUE(port.waitForByte(2));
  port.close();
  EXPECT_FALSE(port.writeByte('0')) << "a closed port writes nothing";
  ASSERT_TRUE(test::Ok(port.open(1)));
  char c = 0;
  EXPECT_FALSE(port.readByte(c));
  EXPECT_FALSE(port.waitForByte(2));
  EXPECT_EQ(waited, 2);
}

TEST(SimPortTest, PacedCharactersArriveOnlyAfterTheirLineTime) {
  SimPortOptions o;
  o.charSeconds = CharSecondsAt(50);  // 0.2 s a character: wide margins
  SimPort port(o);
  ASSERT_TRUE(test::Ok(port.open(1)));
  port.writeByte('5');
  char c = 0;
  EXPECT_FALSE(port.readByte(c)) << "the echo is still on the line";
  EXPECT_FALSE(port.waitForByte(0.01));
  EXPECT_TRUE(port.waitForByte(2.0));
  ASSERT_TRUE(port.readByte(c));
  EXPECT_EQ(c, '5');
}

// Wired for the "+Vg mode", the screen output drives the grid: the anode
// current follows the positive grid and the screen channel reads the grid
// current; wired as usual the same outputs give the second section's
// current, which a positive grid set point on the screen output cannot
// change for the first.
TEST(PositiveGridWiring, TheScreenOutputDrivesTheGridAndReadsItsCurrent) {
  Instrument normal(*FindTube("12AX7"));
  Instrument positive(*FindTube("12AX7"));
  positive.setWiring(Wiring::PositiveGrid);
  std::vector<double> anode, grid, normalAnode;
  // The anode at 200 V, the screen output at +Vg less its 0.6 V drop.
  for (double vg : {0.6, 1.1, 1.6, 2.1}) {
    const TubeCurrents p = PositiveGridResponse(positive.tube(), 200, vg - 0.6, 0, 6.3);
    anode.push_back(p.anode);
    grid.push_back(p.screen);
    normalAnode.push_back(TubeResponse(normal.tube(), 200, vg - 0.6, 0, 6.3).anode);
  }
  for (std::size_t k = 1; k < anode.size(); ++k) {
    EXPECT_GT(anode[k], anode[k - 1] * 1.1) << k;
    EXPECT_GT(grid[k], grid[k - 1] * 1.1) << k;
    EXPECT_EQ(normalAnode[k], normalAnode[0]) << "the usual wiring: the grid stays where it was";
  }
  const TubeParams t = *FindTube("12AX7");
  // The grid law, less the little the cathode's emission limit takes at 12 mA.
  EXPECT_NEAR(grid[3], GridCurrent(t, 1.5), 0.01 * GridCurrent(t, 1.5));
}

TEST(PositiveGridWiring, TheTubeNameSaysTheWiring) {
  EXPECT_EQ(ParseSimTube("EL34").tube, "EL34");
  EXPECT_EQ(ParseSimTube("EL34").wiring, Wiring::Normal);
  EXPECT_EQ(ParseSimTube("12AX7+Vg").tube, "12AX7");
  EXPECT_EQ(ParseSimTube("12ax7+VG").wiring, Wiring::PositiveGrid);
  EXPECT_EQ(ParseSimTube("+vg").wiring, Wiring::Normal) << "no tube at all";
  SimPortOptions o;
  o.tube = "12AU7+vg";
  SimPort port(o);
  EXPECT_TRUE(port.tubeKnown());
  EXPECT_EQ(port.instrument().tube().name, "12AU7");
  EXPECT_EQ(port.instrument().wiring(), Wiring::PositiveGrid);
}

}  // namespace
}  // namespace kx::sim
