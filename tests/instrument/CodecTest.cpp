// Command strings and reply decoding against the instrument's circuit
// constants, with neutral calibration unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "instrument/CodecAdapters.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// Shared fixture for composing and decoding. Tests write set points into a row of dblMeasMX, call
// the codec, and read the results from the command string, the matrix, or the labels in app().com.
// The labels are part of the codec's observable output, so renaming or reformatting one breaks
// tests here.
class CodecTest : public ::testing::Test {
 protected:
  CodecTest() {
    // Factors 1 to 10 are multipliers, so 1.0 leaves the circuit constants alone. The 19 V supply
    // enters the Va and Vs fields as an offset and is the default heater reference, so the
    // expected numbers below depend on it.
    for (int k = 1; k <= 10; ++k) s().dblCalVar[k] = 1.0;
    s().dblVsup = 19.0;
    app().com.loaded = true;  // the window exists, as after start-up
  }
  App& app() { return t.app; }
  AppState& s() { return t.app.s; }
  // Fills only the four voltage columns. The current columns keep what they held, which lets a
  // test plant a current beforehand and see whether decoding replaces it.
  void setRow(int i, double va, double vs, double vg, double vf) {
    s().dblMeasMX(i, kColVa) = va;
    s().dblMeasMX(i, kColVs) = vs;
    s().dblMeasMX(i, kColVg) = vg;
    s().dblMeasMX(i, kColVf) = vf;
  }
  // For set points that must be accepted. The fault check is not fatal: after a refusal the
  // command comes back empty, and a caller's substr beyond its end would then throw
  // std::out_of_range.
  std::string compose(double va, double vs, double vg, double vf,
                      protocol::CommandCode code = protocol::CommandCode::Measure) {
    setRow(5, va, vs, vg, vf);
    std::string cmd;
    bool fault = false;
    ComposeMeasString(app(), 5, cmd, code, fault);
    EXPECT_FALSE(fault);
    return cmd;
  }
  // A reply from its status, nine fields and the two gain indexes.
  static std::string reply(const std::string& status, const std::array<std::string, 8>& f,
                           const std::string& gains) {
    // Two status characters, eight fields of four and four gain digits make the 38 characters of a
    // whole reply. The gain text holds Ia's two digits first, then Is's.
    std::string r = status;
    for (const auto& x : f) r += x;
    return r + gains;
  }
  test::TestApp t;
};

// One set point and its expected field, given twice: as the four hex digits sent and as the signed
// integer shown in the window. For negative values the hex is the 16-bit two's complement, so -103
// pairs with FF99.
struct FieldCase {
  const char* what;
  double va, vs, vg, vf;
  int fieldIndex;  // 0 Va, 1 Vs, 2 Vg, 3 Vf
  const char* hex;
  const char* integer;
};

class CodecFieldTest : public CodecTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CodecFieldTest, SetPointBecomesItsField) {
  const FieldCase& c = GetParam();
  const std::string cmd = compose(c.va, c.vs, c.vg, c.vf);
  // Fatal on purpose, because the substr below needs the full length: two characters of command
  // code and four fields of four digits. Field 2, for example, starts at 2 + 4 x 2 = 10.
  ASSERT_EQ(cmd.size(), 18u);
  EXPECT_EQ(cmd.substr(2 + 4 * static_cast<std::size_t>(c.fieldIndex), 4), c.hex) << c.what;
  // Label pointers in the order of fieldIndex, so that one index picks the field in the command
  // and both of its labels. The three orders have to stay the same.
  const std::string* integers[] = {&app().com.lblIntegerVa, &app().com.lblIntegerVs, &app().com.lblIntegerVg,
                                   &app().com.lblIntegerVf};
  const std::string* hexes[] = {&app().com.lblStringVa, &app().com.lblStringVs, &app().com.lblStringVg,
                                &app().com.lblStringVf};
  EXPECT_EQ(*integers[c.fieldIndex], c.integer) << c.what;
  EXPECT_EQ(*hexes[c.fieldIndex], c.hex) << c.what;
}

// Va and Vs: floor((V + 19) x 6800 / 476800 x 204.8), so 200 V gives floor(639.66) = 639 and 0 V
// still gives 55. Vg: floor(-V x 20.46), so +5 V gives floor(-102.3) = -103, not -102. Vf goes
// with the square of its ratio to the reference: 1024 x (6.3 / 19)^2 = 112.58, cut to 112.
INSTANTIATE_TEST_SUITE_P(Vsup19, CodecFieldTest,
                         ::testing::Values(FieldCase{"Va 200", 200, 0, 0, 0, 0, "027F", "639"},
                                           FieldCase{"Va 0", 0, 0, 0, 0, 0, "0037", "55"},
                                           FieldCase{"Va 400", 400, 0, 0, 0, 0, "04C7", "1223"},
                                           FieldCase{"Vs 200", 0, 200, 0, 0, 1, "027F", "639"},
                                           FieldCase{"Vg -10", 0, 0, -10, 0, 2, "00CC", "204"},
                                           FieldCase{"Vg -50", 0, 0, -50, 0, 2, "03FF", "1023"},
                                           FieldCase{"Vg +5", 0, 0, 5, 0, 2, "FF99", "-103"},
                                           FieldCase{"Vg 0", 0, 0, 0, 0, 2, "0000", "0"},
                                           FieldCase{"Vf 6.3", 0, 0, 0, 6.3, 3, "0070", "112"},
                                           FieldCase{"Vf 19", 0, 0, 0, 19, 3, "0400", "1024"},
                                           FieldCase{"Vf 0", 0, 0, 0, 0, 3, "0000", "0"}));

// Reads as code 10, then 027F, 0037, 00CC and 0070 for Va, Vs, Vg and Vf. Composing also fills the
// window's labels and repaints it, but transmission is a separate step.
TEST_F(CodecTest, MeasureCommandOfAnOperatingPoint) {
  EXPECT_EQ(compose(200, 0, -10, 6.3), "10027F003700CC0070");
  const ComPanel& com = app().com;
  EXPECT_EQ(com.lblValueVa, "200");
  EXPECT_EQ(com.lblValueVs, "0");
  EXPECT_EQ(com.lblValueVg, "-10");
  EXPECT_EQ(com.lblValueVf, "6.3");
  EXPECT_EQ(com.lblIntegerVs, "55");
  EXPECT_EQ(com.lblStringVs, "0037");
  EXPECT_EQ(t.pump.repaints.back(), Window::Com);
  EXPECT_TRUE(t.port.written.empty()) << "composing sends nothing";
}

// Only the leading code differs from the measure command, 20 instead of 10. The sixteen digits
// behind it must match exactly.
TEST_F(CodecTest, ApplyCommandCarriesTheSameSetPoints) {
  EXPECT_EQ(compose(200, 0, -10, 6.3, protocol::CommandCode::Apply), "20027F003700CC0070");
}

// Cutting means rounding down, not towards zero, which shows on the negative grid: -10.129 becomes
// -10.13. Va and Vs keep one decimal, so 0.06 shows as 0, while Vg and Vf keep two.
TEST_F(CodecTest, DebugValuesAreCutNotRounded) {
  compose(199.99, 0.06, -10.129, 6.299);
  EXPECT_EQ(app().com.lblValueVa, "199.9");
  EXPECT_EQ(app().com.lblValueVs, "0");
  EXPECT_EQ(app().com.lblValueVg, "-10.13");
  EXPECT_EQ(app().com.lblValueVf, "6.29");
}

// Each factor is applied before the floor. Scaling the finished integer would give 639 x 1.1 =
// 702.9, hence 702 instead of 703. The expected hex is 02BF = 703, 0031 = 49 and 00D0 = 208, with
// the heater field unchanged.
TEST_F(CodecTest, CalibrationFactorsScaleTheFields) {
  s().dblCalVar[1] = 1.1;   // Va gain: floor(639.66... x 1.1) = 703
  s().dblCalVar[2] = 0.9;   // Vs gain: floor(55.27... x 0.9) = 49
  s().dblCalVar[6] = 1.02;  // grid gain: floor(204.6 x 1.02) = 208
  const std::string cmd = compose(200, 0, -10, 6.3);
  EXPECT_EQ(cmd, "1002BF003100D00070");
}

// At a 12.6 V reference the full voltage gives 1024 and half of it a quarter, 256 = 0100, because
// the ratio is squared. With the box cleared the 19 V supply counts again, although dblExtVheat
// still holds 12.6.
TEST_F(CodecTest, HeaterReferenceIsTheExternalSupplyWhenChecked) {
  s().chkExtVheat = true;
  s().dblExtVheat = 12.6;
  EXPECT_EQ(compose(0, 0, 0, 12.6).substr(14), "0400");
  EXPECT_EQ(compose(0, 0, 0, 6.3).substr(14), "0100");
  s().chkExtVheat = false;
  EXPECT_EQ(compose(0, 0, 0, 6.3).substr(14), "0070");
}

// Even at 0 V both fields carry the supply offset, so a change of half a volt moves them from 55
// to 56, hex 38.
TEST_F(CodecTest, SupplyVoltageShiftsTheHighVoltageFields) {
  s().dblVsup = 19.5;
  // floor(6800 / 476800 x 204.8 x 19.5) = 56
  EXPECT_EQ(compose(0, 0, 0, 0).substr(2, 8), "00380038");
}

// A row with one set point whose field cannot be held in 16 signed bits. The named text is the
// part of the warning that must tell the user which electrode and which value was refused.
struct RefusedCase {
  const char* what;
  double va, vs, vg, vf;
  double extVheat;  // 0: heater referred to the supply
  const char* named;
};

class CodecRefusedTest : public CodecTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CodecRefusedTest, SetPointOutsideSixteenBitsIsRefused) {
  const RefusedCase& c = GetParam();
  // Zero serves as "no external heater supply" in the table, so a case with a true zero reference
  // cannot be written here. SetFilament has its own test for that.
  if (c.extVheat != 0) {
    s().chkExtVheat = true;
    s().dblExtVheat = c.extVheat;
  }
  setRow(3, c.va, c.vs, c.vg, c.vf);
  // Starts with old text to prove that a refusal empties the string, so a caller that overlooks
  // the flag has no earlier command left to send.
  std::string cmd = "stale";
  bool fault = false;
  ComposeMeasString(app(), 3, cmd, kx::protocol::CommandCode::Measure, fault);
  EXPECT_TRUE(fault) << c.what;
  EXPECT_TRUE(cmd.empty()) << c.what;
  ASSERT_EQ(t.dlg.warnings().size(), 1u) << c.what;
  EXPECT_NE(t.dlg.warnings()[0].find(c.named), std::string::npos) << t.dlg.warnings()[0];
  EXPECT_TRUE(t.port.written.empty());
}

// The first cases are far outside: -1700 V on the grid gives 34782, above 32767. NaN needs its own
// case because every ordered comparison with it is false, so a check written only as "too large or
// too small" would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecRefusedTest,
    ::testing::Values(RefusedCase{"Va far too high", 1.0e7, 0, 0, 0, 0, "Va = 10000000 V"},
                      RefusedCase{"Vs far too low", 0, -3.0e6, 0, 0, 0, "Vs = -3000000 V"},
                      RefusedCase{"Vg beyond the field", 0, 0, -1700, 0, 0, "Vg = -1700 V"},
                      RefusedCase{"Vg not a number", 0, 0, std::nan(""), 0, 0, "Vg = nan V"},
                      RefusedCase{"Vf over a tiny reference", 0, 0, 0, 6.3, 0.01, "Vf = 6.3 V"},
                      // Just past the field's end: 32768.53 floors to 32768, one beyond 7FFF.
                      RefusedCase{"Vg flooring to 32768", 0, 0, -1601.59, 0, 0, "Vg = -1601.59 V"},
                      RefusedCase{"Vf flooring to 32768", 0, 0, 0, 5.6569, 1, "Vf = 5.6569 V"}));

// The accepted neighbours of the two "flooring to 32768" cases above. The range has to be judged
// on the floored value: 32767.4 is above 32767 and -32767.7 is not whole, yet both give a valid
// field, 7FFF and 8000.
TEST_F(CodecTest, LargestGridFieldsStillFit) {
  // -1601.53 V gives 32767.3, +1601.55 V gives -32767.7: both floor into 16 bits.
  EXPECT_EQ(compose(0, 0, -1601.53, 0).substr(10, 4), "7FFF");
  EXPECT_EQ(compose(0, 0, 1601.55, 0).substr(10, 4), "8000");
  // 5.6568 V on a 1 V reference gives 32767.4.
  s().chkExtVheat = true;
  s().dblExtVheat = 1;
  EXPECT_EQ(compose(0, 0, 0, 5.6568).substr(14, 4), "7FFF");
}

// Ten zeros, then two digits each for compliance (8F), averaging (40), Is range (08) and Ia range
// (08). These come from the start values of the settings, so changing a default changes this
// string.
TEST_F(CodecTest, DefaultSettingsCommand) {
  bool fault = false;
  SndSettings(app(), fault);
  EXPECT_FALSE(fault);
  ASSERT_EQ(t.port.commands.size(), 1u);
  EXPECT_EQ(t.port.commands[0], "00000000008F400808");
  EXPECT_EQ(app().com.lblIaGain, "08");
  EXPECT_EQ(app().com.lblIsGain, "08");
  EXPECT_EQ(app().com.lblAverage, "40");
  EXPECT_EQ(app().com.lblCompliance, "8F");
}

// Goes through all 63 pairs of compliance and averaging. Is stands before Ia in the command, so
// compliance 2 with averaging 3 ends in AD, 08, 06, 02. Mirrored range indexes expose a swap,
// except at 4, where both are equal.
TEST_F(CodecTest, SettingsCodesFollowTheTables) {
  const char* compliance[] = {"8F", "8C", "AD", "AB", "84", "81", "A4", "A2", "00"};
  const char* averaging[] = {"01", "02", "04", "08", "10", "20", "40"};
  for (int c = 0; c <= 8; ++c) {
    for (int a = 0; a <= 6; ++a) {
      s().cboCompliance = c;
      s().cboAverage = a;
      s().cboIaRange = c;      // 0..8
      s().cboIsRange = 8 - c;  // the other way round, to tell them apart
      bool fault = false;
      SndSettings(app(), fault);
      ASSERT_FALSE(fault);
      const std::string expected = std::string("0000000000") + compliance[c] + averaging[a] + "0" +
                                   std::to_string(8 - c) + "0" + std::to_string(c);
      EXPECT_EQ(t.port.commands.back(), expected) << c << " " << a;
    }
  }
}

// Index -1 stands for a list without a selection and must be caught before it is used to look up a
// code. The single warning names the list concerned.
TEST_F(CodecTest, SettingsWithoutASelectionAreNotSent) {
  s().cboAverage = -1;
  bool fault = false;
  SndSettings(app(), fault);
  EXPECT_TRUE(fault);
  EXPECT_TRUE(t.port.written.empty());
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("averaging"), std::string::npos);
}

// The twelve digits between the code 40 and the heater field are plain zeros. They are not the
// 0037 that a measure command sends for 0 V on anode and screen.
TEST_F(CodecTest, HeaterCommandForZeroVolts) {
  bool fault = false;
  SetFilament(app(), 0.0, fault);
  EXPECT_FALSE(fault);
  ASSERT_EQ(t.port.commands.size(), 1u);
  EXPECT_EQ(t.port.commands[0], "40" + std::string(16, '0'));
  EXPECT_EQ(app().com.lblValueVf, "0");
  EXPECT_EQ(app().com.lblStringVf, "0000");
}

// Unlike a measure command, which cuts 6.299 to 6.29 for display, this one shows the value as
// given. The old texts planted first prove that the labels of the other electrodes are reset to
// zero too.
TEST_F(CodecTest, HeaterCommandShowsTheVoltageUnrounded) {
  app().com.lblValueVa = app().com.lblIntegerVs = app().com.lblStringVg = "stale";
  bool fault = false;
  SetFilament(app(), 6.299, fault);
  ASSERT_EQ(t.port.commands.size(), 1u);
  EXPECT_EQ(t.port.commands[0], "400000000000000070");  // floor(112.5...) = 112
  EXPECT_EQ(app().com.lblValueVf, "6.299");
  EXPECT_EQ(app().com.lblValueVa, "0");
  EXPECT_EQ(app().com.lblIntegerVs, "0");
  EXPECT_EQ(app().com.lblStringVg, "0000");
}

// A zero reference gives no finite ratio for 6.3 V, so there is no field to send. The refusal must
// come before the port is written, and it uses the same wording as a refused measure command.
TEST_F(CodecTest, HeaterVoltageThatDoesNotFitIsNotSent) {
  s().chkExtVheat = true;
  s().dblExtVheat = 0.0;
  bool fault = false;
  SetFilament(app(), 6.3, fault);
  EXPECT_TRUE(fault);
  EXPECT_TRUE(t.port.written.empty());
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("Vf = 6.3 V"), std::string::npos);
}

// 512 steps of 5 / 1024 V are 2.5 V, and 2.5 x 1000 / 17.8 = 140.449 mA with gain 1 and one
// sample. Averaging is set to index 0 here, so the count of 1 is fixed and does not follow from
// the gain.
TEST_F(CodecTest, AnodeCurrentOfTheReplyExample) {
  s().cboAverage = 0;  // "none"
  bool fault = false;
  DeComposeString(
      app(), 7, reply("00", {"0200", "0200", "0000", "0000", "0000", "0000", "0000", "0000"}, "0000"), fault);
  EXPECT_FALSE(fault);
  EXPECT_NEAR(s().dblMeasMX(7, kColIa), 140.449438202, 1e-9);
  EXPECT_EQ(app().com.lblStr[1], "0200");
  EXPECT_EQ(app().com.lblInt[1], "512");
  EXPECT_EQ(app().com.lblVal[1], "140.4");
  EXPECT_EQ(app().com.lblVal[2], "140.4");
  EXPECT_EQ(app().com.lblActualAverage, "1");
  EXPECT_EQ(app().com.lblIaRetGainDec, "1");
}

// 256 steps are 1.25 V at the converter, and 1.25 x 8600 / 1800 = 5.972 V. The stored value keeps
// full precision, while the label is cut to 5.9.
TEST_F(CodecTest, SupplyOfTheReplyExample) {
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"0000", "0000", "0000", "0000", "0000", "0000", "0100", "0000"}, "0000"), fault);
  EXPECT_NEAR(s().dblVsupMeasured, 256.0 * 5 / 1024 * 8600 / 1800, 1e-12);
  EXPECT_NEAR(s().dblVsupMeasured, 5.97, 0.005);
  EXPECT_EQ(app().com.lblVal[7], "5.9");
}

// Index 6 in the averaging list means automatic. One count serves both currents although their
// gains differ: index 6 on Is selects 4, and Ia is divided by 4 as well. The raw values are sums
// over the samples, hence the division.
TEST_F(CodecTest, AutomaticAveragingUsesTheLargerGainIndex) {
  ASSERT_EQ(s().cboAverage, 6);
  bool fault = false;
  // Ia raw 4000, Is raw 2048; gain indexes 3 (x10) and 6 (x100): averaging 4.
  DeComposeString(
      app(), 0, reply("00", {"0FA0", "0000", "0800", "0000", "0000", "0000", "0000", "0000"}, "0306"), fault);
  EXPECT_FALSE(fault);
  const double step = 5.0 / 1024 * 1000 / 17.8;
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), 4000 * step / 4 / 10, 1e-9);
  EXPECT_NEAR(s().dblMeasMX(0, kColIs), 2048 * step / 4 / 100, 1e-9);
  EXPECT_EQ(app().com.lblActualAverage, "4");
  EXPECT_EQ(app().com.lblIaRetGainHex, "03");
  EXPECT_EQ(app().com.lblIsRetGainHex, "06");
  EXPECT_EQ(app().com.lblIaRetGainDec, "10");
  EXPECT_EQ(app().com.lblIsRetGainDec, "100");
}

// The automatic averaging count for every gain index, whichever current
// carries the larger one: 1, 1, 1, 1, 2, 2, 4, 8.
TEST_F(CodecTest, AutomaticAveragingTableByGainIndex) {
  ASSERT_EQ(s().cboAverage, 6);
  constexpr int kCounts[8] = {1, 1, 1, 1, 2, 2, 4, 8};
  for (int gain = 0; gain < 8; ++gain) {
    // Puts the larger index first on Ia and then on Is ("0300", then "0003"). A decoder that
    // looked at one current only would fail for the other from index 4 upwards, where the count
    // leaves 1.
    for (const bool onIa : {true, false}) {
      const std::string index = "0" + std::to_string(gain);
      const std::string gains = onIa ? index + "00" : "00" + index;
      bool fault = false;
      DeComposeString(app(), 0,
                      reply("00", {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, gains),
                      fault);
      EXPECT_FALSE(fault);
      EXPECT_EQ(app().com.lblActualAverage, std::to_string(kCounts[gain])) << "gains " << gains;
    }
  }
}

// The raw 4096 is 20 V, or 1123.6 mA before scaling. Dividing by 8 samples and by 200, the gain of
// index 7, leaves 0.702 mA.
TEST_F(CodecTest, FixedAveragingDividesByItsCount) {
  s().cboAverage = 3;  // 8X
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"1000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, "0700"), fault);
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), 4096 * 5.0 / 1024 * 1000 / 17.8 / 8 / 200, 1e-9);
  EXPECT_EQ(app().com.lblActualAverage, "8");
}

TEST_F(CodecTest, CurrentCalibrationFactors) {
  s().cboAverage = 0;
  s().dblCalVar[3] = 1.05;
  s().dblCalVar[4] = 0.95;
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"0200", "0000", "0200", "0000", "0000", "0000", "0000", "0000"}, "0000"), fault);
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), 140.449438202 * 1.05, 1e-9);
  EXPECT_NEAR(s().dblMeasMX(0, kColIs), 140.449438202 * 0.95, 1e-9);
}

// The calls share one state and their order matters: 10 and 01 must leave the flag down, 11 raises
// it, and later replies must not lower it. Whoever starts a new measurement has to clear it.
TEST_F(CodecTest, ComplianceStatusSetsTheFlagAndOthersLeaveIt) {
  const auto decode = [&](const std::string& status) {
    bool fault = false;
    DeComposeString(app(), 0,
                    reply(status, {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, "0000"),
                    fault);
    return s().blnComplianceError;
  };
  EXPECT_FALSE(decode("10"));
  EXPECT_FALSE(decode("01"));
  EXPECT_TRUE(decode("11"));
  EXPECT_EQ(app().com.lblStat, "11");
  EXPECT_TRUE(decode("10")) << "never cleared by the decoder";
  EXPECT_TRUE(decode("00"));
}

// Va is the raw voltage less the supply, the drop of the current over 17.8 ohm and 0.6 V: 241.03 -
// 19 - 0.25 - 0.6 = 221.18. The currents must therefore be decoded first. The supply used is the
// 19.0 of the settings, not the 19.41 V that field 7 of this reply reports.
TEST_F(CodecTest, VoltageCorrectionGivesTheElectrodeVoltages) {
  s().cboAverage = 0;
  setRow(0, 250, 100, -2, 6.3);
  bool fault = false;
  // Ia raw 0x100 at gain index 2 (x5); Va raw 0x2C0, Vs raw 0x140.
  DeComposeString(
      app(), 0, reply("00", {"0100", "0100", "0080", "0080", "02C0", "0140", "0340", "0200"}, "0201"), fault);
  const double k = 476800.0 / 6800.0 * 5 / 1024;
  const double ia = 256 * 5.0 / 1024 * 1000 / 17.8 / 5;
  const double is = 128 * 5.0 / 1024 * 1000 / 17.8 / 2;
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), ia, 1e-9);
  EXPECT_NEAR(s().dblMeasMX(0, kColVa), 0x2C0 * k - 19.0 - ia / 1000 * 17.8 - 0.6, 1e-9);
  EXPECT_NEAR(s().dblMeasMX(0, kColVs), 0x140 * k - 19.0 - is / 1000 * 17.8 - 0.6, 1e-9);
  EXPECT_EQ(app().com.lblVal[5], "222");  // 241.03 V less the supply, cut to 1 decimal
  EXPECT_NEAR(s().dblMeasMX(0, kColVg), -2, 0) << "the grid keeps its set point";
  EXPECT_NEAR(s().dblMeasMX(0, kColVf), 6.3, 0);
  // The negative supply: 24.5 x 5 x (512 / 1024 - 1) + 5 = -56.25.
  EXPECT_EQ(app().com.lblVal[8], "-56.3");
}

// The same reply as in the correction test, with the box cleared. Only the voltages depend on the
// box; the currents are stored either way.
TEST_F(CodecTest, WithoutCorrectionTheSetVoltagesStay) {
  app().com.chkcorrection = false;
  setRow(0, 250, 100, -2, 6.3);
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"0100", "0100", "0080", "0080", "02C0", "0140", "0340", "0200"}, "0201"), fault);
  EXPECT_EQ(s().dblMeasMX(0, kColVa), 250);
  EXPECT_EQ(s().dblMeasMX(0, kColVs), 100);
  EXPECT_GT(s().dblMeasMX(0, kColIa), 0);
}

// The decoder reads its correction setting from the window, so it has to create the window before
// looking at the box. Reading first would use the cleared value and leave Va at 250; with
// correction, it becomes 241.03 - 19 - 0.6 = 221.43.
TEST_F(CodecTest, ClosedWindowIsRecreatedWithCorrectionOn) {
  app().com = ComPanel{};
  app().com.loaded = false;
  app().com.chkcorrection = false;  // what a destroyed window's model may hold
  setRow(0, 250, 0, 0, 0);
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"0000", "0000", "0000", "0000", "02C0", "0000", "0000", "0000"}, "0000"), fault);
  EXPECT_TRUE(app().com.loaded);
  EXPECT_NE(s().dblMeasMX(0, kColVa), 250) << "correction applies in a new window";
}

// FFFF is -1 and 8000 is -32768. The sign has to survive into the current: one step below zero
// gives about -0.274 mA, where an unsigned reading would give a large positive one.
TEST_F(CodecTest, NegativeFieldsAreTwosComplement) {
  s().cboAverage = 0;
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"FFFF", "8000", "0000", "0000", "0000", "0000", "0000", "0000"}, "0000"), fault);
  EXPECT_EQ(app().com.lblInt[1], "-1");
  EXPECT_EQ(app().com.lblInt[2], "-32768");
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), -5.0 / 1024 * 1000 / 17.8, 1e-12);
}

// Digits before the bad character count and the rest is dropped: 02G0 reads as 2, X200 as 0.
// Lower-case digits are accepted. None of this raises the fault flag, and the label shows the text
// as it arrived.
TEST_F(CodecTest, FieldReadingStopsAtTheFirstNonHexCharacter) {
  s().cboAverage = 0;
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"02G0", "X200", "00ff", "0000", "0000", "0000", "0000", "0000"}, "0000"), fault);
  EXPECT_EQ(app().com.lblInt[1], "2");
  EXPECT_EQ(app().com.lblInt[2], "0");
  EXPECT_EQ(app().com.lblInt[3], "255");
  EXPECT_EQ(app().com.lblStr[1], "02G0");
}

// A partial field is read from the digits present, so C0 gives 192, and absent fields read as
// empty text with value 0. An absent gain counts as index 0, a gain of 1. The planted 99 shows
// that Ia is really overwritten.
TEST_F(CodecTest, InterruptedReplyDecodesWhatArrived) {
  s().cboAverage = 0;
  setRow(0, 250, 0, 0, 0);
  s().dblMeasMX(0, kColIa) = 99;
  bool fault = false;
  // 20 characters: status, fields 1..4 and half of field 5.
  DeComposeString(app(), 0, "000200000000000000C0", fault);
  EXPECT_FALSE(fault) << "the reception reports the interruption, not the decoder";
  EXPECT_NEAR(s().dblMeasMX(0, kColIa), 140.449438202, 1e-9);
  EXPECT_EQ(app().com.lblStr[5], "C0");
  EXPECT_EQ(app().com.lblInt[5], "192");
  EXPECT_EQ(app().com.lblStr[6], "");
  EXPECT_EQ(app().com.lblInt[7], "0");
  EXPECT_EQ(s().dblVsupMeasured, 0);
  EXPECT_EQ(app().com.lblIaRetGainHex, "");
  EXPECT_EQ(app().com.lblIaRetGainDec, "1");
}

// The extreme case of a cut reply. No position may be read beyond the end of the string, and even
// the status label becomes empty.
TEST_F(CodecTest, EmptyReplyDecodesToZeros) {
  bool fault = false;
  DeComposeString(app(), 0, "", fault);
  EXPECT_FALSE(fault);
  EXPECT_EQ(s().dblMeasMX(0, kColIa), 0);
  EXPECT_EQ(app().com.lblStat, "");
}

// Gain digits that lead to no table entry, the text the warning must quote, and whether Ia can
// still be trusted. When the bad index belongs to Is, Ia must be stored as usual.
struct BadGainCase {
  const char* gains;
  const char* named;
  bool iaValid;
};

class CodecBadGainTest : public CodecTest, public ::testing::WithParamInterface<BadGainCase> {};

// Averaging is fixed at one sample here, so the count does not depend on the bad index. The fault
// must not end decoding early: the supply from field 7 has to be stored all the same.
TEST_P(CodecBadGainTest, GainIndexOutsideTheTableIsAFault) {
  const BadGainCase& c = GetParam();
  s().cboAverage = 0;
  bool fault = false;
  DeComposeString(app(), 0,
                  reply("00", {"0200", "0000", "0200", "0000", "0000", "0000", "0340", "0000"}, c.gains),
                  fault);
  EXPECT_TRUE(fault) << c.gains;
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find(c.named), std::string::npos) << t.dlg.warnings()[0];
  EXPECT_NE(t.dlg.warnings()[0].find("outside 0..7"), std::string::npos);
  // The current behind a bad gain is not stored as if it had a gain.
  if (c.iaValid) {
    EXPECT_NEAR(s().dblMeasMX(0, kColIa), 140.449438202, 1e-9);
    EXPECT_EQ(s().dblMeasMX(0, kColIs), 0);
  } else {
    EXPECT_EQ(s().dblMeasMX(0, kColIa), 0);
  }
  EXPECT_GT(s().dblVsupMeasured, 0) << "the rest of the reply is decoded";
}

// 08 is the first index past the table and 0A shows that the digits are read as hex. The text -1
// must be refused too and not be taken for an index of 0.
INSTANTIATE_TEST_SUITE_P(Cases, CodecBadGainTest,
                         ::testing::Values(BadGainCase{"0800", "\"08\" for Ia", false},
                                           BadGainCase{"0099", "\"99\" for Is", true},
                                           BadGainCase{"0A00", "\"0A\" for Ia", false},
                                           BadGainCase{"00-1", "\"-1\" for Is", true}));

// Decoding into a separate row must leave matrix row 999 untouched, both its set voltage and its
// earlier current. The measured supply belongs to the shared state and is still updated: 832 steps
// give 19.41 V.
TEST_F(CodecTest, ScratchRowLeavesTheMatrixAlone) {
  setRow(999, 250, 0, -2, 6.3);
  s().dblMeasMX(999, kColIa) = 1.5;
  std::array<double, 7> row{};
  bool fault = false;
  DeComposeStringInto(app(), row,
                      reply("00", {"0200", "0000", "0000", "0000", "0300", "0000", "0340", "0000"}, "0000"),
                      fault);
  EXPECT_GT(row[kColIa], 0);
  EXPECT_NE(row[kColVa], 0);
  EXPECT_EQ(s().dblMeasMX(999, kColIa), 1.5);
  EXPECT_EQ(s().dblMeasMX(999, kColVa), 250);
  EXPECT_NEAR(s().dblVsupMeasured, 0x340 * 5.0 / 1024 * 8600 / 1800, 1e-12);
}

TEST_F(CodecTest, DecodingRepaintsTheWindow) {
  bool fault = false;
  DeComposeString(
      app(), 0, reply("00", {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, "0000"), fault);
  ASSERT_FALSE(t.pump.repaints.empty());
  EXPECT_EQ(t.pump.repaints.back(), Window::Com);
}

}  // namespace
}  // namespace kx
