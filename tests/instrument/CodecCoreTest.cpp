// The codec's pure parts on their own: commands made from a state record and
// a matrix, replies decoded into a row, with no window, port or dialog. The
// refusals are checked word for word, since the run shows them as they are.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/State.h"
#include "instrument/CodecAdapters.h"

namespace kx {
namespace {

AppState NeutralState() {
  AppState s;
  for (int k = 1; k <= 10; ++k) s.dblCalVar[static_cast<std::size_t>(k)] = 1.0;
  s.dblVsup = 19.0;
  return s;
}

void SetRow(MeasMatrix& mx, int i, double va, double vs, double vg, double vf) {
  mx(i, kColVa) = va;
  mx(i, kColVs) = vs;
  mx(i, kColVg) = vg;
  mx(i, kColVf) = vf;
}

struct ComposeCase {
  const char* what;
  double va, vs, vg, vf;
  const char* command;  // empty: refused with `refusal`
  const char* refusal;
};

class ComposeMeasCommandTest : public ::testing::TestWithParam<ComposeCase> {};

// The matrix is the one passed, not the state's: a row composed from a
// scratch matrix must not read the state's measurement.
TEST_P(ComposeMeasCommandTest, CommandOrRefusalOfARow) {
  const ComposeCase& c = GetParam();
  AppState s = NeutralState();
  SetRow(s.dblMeasMX, 4, 1, 1, 1, 1);  // what must not be read
  MeasMatrix mx;
  SetRow(mx, 4, c.va, c.vs, c.vg, c.vf);
  const Result<std::string> cmd = ComposeMeasCommand(s, mx, 4, protocol::CommandCode::Measure);
  if (*c.command) {
    ASSERT_TRUE(cmd.ok()) << c.what << ": " << cmd.error();
    EXPECT_EQ(*cmd, c.command) << c.what;
  } else {
    ASSERT_FALSE(cmd.ok()) << c.what;
    EXPECT_EQ(cmd.error(), c.refusal) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComposeMeasCommandTest,
    ::testing::Values(
        ComposeCase{"an operating point", 200, 0, -10, 6.3, "10027F003700CC0070", ""},
        ComposeCase{"all zero", 0, 0, 0, 0, "100037003700000000", ""},
        ComposeCase{
            "Va too high", 1.0e7, 0, 0, 0, "",
            "Error, the set point Va = 10000000 V is outside the range of the Kathrix and was not sent"},
        // Several unfit: the first in the order Va, Vs, Vg, Vf is named.
        ComposeCase{
            "Vs and Vg unfit", 0, -3.0e6, -1700, 0, "",
            "Error, the set point Vs = -3000000 V is outside the range of the Kathrix and was not sent"},
        ComposeCase{
            "Vg just past the field", 0, 0, -1601.59, 0, "",
            "Error, the set point Vg = -1601.59 V is outside the range of the Kathrix and was not sent"},
        ComposeCase{
            "Vf far past the supply", 0, 0, 0, 1.0e6, "",
            "Error, the set point Vf = 1000000 V is outside the range of the Kathrix and was not sent"}));

TEST(ComposeMeasCommand, ApplyCodeAndTheStateSupply) {
  AppState s = NeutralState();
  MeasMatrix mx;
  SetRow(mx, 0, 200, 0, -10, 6.3);
  EXPECT_EQ(*ComposeMeasCommand(s, mx, 0, protocol::CommandCode::Apply), "20027F003700CC0070");
  // A higher supply lowers every field that is a fraction of it.
  s.dblVsup = 38.0;
  // The heater field goes with the square of the voltage's fraction.
  EXPECT_EQ(ComposeMeasCommand(s, mx, 0, protocol::CommandCode::Measure)->substr(14), "001C");
}

TEST(ComposeHeaterCommand, OnTheSupplyOrTheExternalHeaterSupply) {
  AppState s = NeutralState();
  EXPECT_EQ(*ComposeHeaterCommand(s, 6.3), "400000000000000070");
  EXPECT_EQ(*ComposeHeaterCommand(s, 0.0), "40" + std::string(16, '0'));
  s.chkExtVheat = true;
  s.dblExtVheat = 12.6;
  EXPECT_EQ(*ComposeHeaterCommand(s, 6.3), "400000000000000100");
  s.dblExtVheat = 0.0;
  const Result<std::string> refused = ComposeHeaterCommand(s, 6.3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "Error, the set point Vf = 6.3 V is outside the range of the Kathrix and was not sent");
}

TEST(ComposeSettings, CommandAndCodesOrTheListWithoutACode) {
  AppState s = NeutralState();
  const Result<SettingsText> good = ComposeSettings(s);
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good->command, "00000000008F400808");
  EXPECT_EQ(good->codes.compliance, "8F");
  EXPECT_EQ(good->codes.averaging, "40");

  struct Bad {
    int iaRange, isRange, averaging, compliance;
    const char* refusal;
  };
  const Bad bad[] = {
      {9, 8, 6, 0, "Error, the Ia range selection 9 has no code; the settings were not sent"},
      {8, -1, 6, 0, "Error, the Is range selection -1 has no code; the settings were not sent"},
      {8, 8, 7, 0, "Error, the averaging selection 7 has no code; the settings were not sent"},
      {8, 8, 6, 9, "Error, the compliance selection 9 has no code; the settings were not sent"},
  };
  for (const Bad& b : bad) {
    s.cboIaRange = b.iaRange;
    s.cboIsRange = b.isRange;
    s.cboAverage = b.averaging;
    s.cboCompliance = b.compliance;
    const Result<SettingsText> r = ComposeSettings(s);
    ASSERT_FALSE(r.ok()) << b.refusal;
    EXPECT_EQ(r.error(), b.refusal);
  }
}

TEST(ReplyScaleOf, EachCalibrationFactorToItsQuantity) {
  AppState s = NeutralState();
  for (int k = 1; k <= 10; ++k) s.dblCalVar[static_cast<std::size_t>(k)] = 1.0 + k / 100.0;
  s.dblVsup = 21.5;
  s.cboAverage = 3;
  const protocol::ReplyScale k = ReplyScaleOf(s, false);
  EXPECT_EQ(k.vsup, 21.5);
  EXPECT_EQ(k.calVa, 1.01);
  EXPECT_EQ(k.calVs, 1.02);
  EXPECT_EQ(k.calIa, 1.03);
  EXPECT_EQ(k.calIs, 1.04);
  EXPECT_EQ(k.calSupply, 1.05);
  EXPECT_EQ(k.calSaturation, 1.07);  // factor 6 is the grid's, an output's
  EXPECT_EQ(k.averagingIndex, 3);
  EXPECT_FALSE(k.correction);
  EXPECT_TRUE(ReplyScaleOf(s, true).correction);
}

// A row with the given curve number and voltages and stale currents.
std::array<double, 7> RowOf(double curve, double va, double vs, double vg, double vf) {
  std::array<double, 7> row{};
  row[kColCurve] = curve;
  row[kColIa] = 99;
  row[kColIs] = 98;
  row[kColVa] = va;
  row[kColVs] = vs;
  row[kColVg] = vg;
  row[kColVf] = vf;
  return row;
}

// One current step of a reply at gain 1 with no averaging (mA).
constexpr double kStep = 5.0 / 1024 * 1000 / 17.8;

struct ReplyCase {
  const char* what;
  std::string reply;
  bool gainsKnown;
  const char* refusal;
  double ia, is;
  double vpower;
};

class DecodeRowTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DecodeRowTest, CurrentsIntoTheRowTheRestKept) {
  const ReplyCase& c = GetParam();
  AppState s = NeutralState();
  s.cboAverage = 0;  // none
  const std::array<double, 7> before = RowOf(3, 250, 100, -2, 6.3);
  const DecodedRow d = DecodeRow(ReplyScaleOf(s, false), before, c.reply);
  EXPECT_EQ(d.gains.ok(), c.gainsKnown) << c.what;
  EXPECT_EQ(d.gains.error(), c.refusal) << c.what;
  EXPECT_NEAR(d.row[kColIa], c.ia, 1e-9) << c.what;
  EXPECT_NEAR(d.row[kColIs], c.is, 1e-9) << c.what;
  EXPECT_NEAR(d.reply.vpower, c.vpower, 1e-9) << c.what;
  // Without the correction the set voltages, the curve number, the grid and
  // the heater stay as they were.
  for (int col : {kColCurve, kColVg, kColVa, kColVs, kColVf})
    EXPECT_EQ(d.row[static_cast<std::size_t>(col)], before[static_cast<std::size_t>(col)])
        << c.what << " " << col;
}

// A reply from its status, its eight fields and its two gain indexes.
std::string Reply(const std::string& status, const std::array<const char*, 8>& fields,
                  const std::string& gains) {
  std::string r = status;
  for (const char* f : fields) r += f;
  return r + gains;
}

constexpr double kVpower340 = 0x340 * 5.0 / 1024 * 8600 / 1800;

INSTANTIATE_TEST_SUITE_P(
    Replies, DecodeRowTest,
    ::testing::Values(
        ReplyCase{"good",
                  Reply("00", {"0200", "0000", "0100", "0000", "0000", "0000", "0340", "0000"}, "0000"), true,
                  "", 512 * kStep, 256 * kStep, kVpower340},
        // Cut short after half of field 5: the missing fields read 0, the
        // missing gain indexes read index 0.
        ReplyCase{"short", "000200000000000000C0", true, "", 512 * kStep, 0, 0},
        ReplyCase{"empty", "", true, "", 0, 0, 0},
        // A field is read up to its first character that is no hex digit.
        ReplyCase{"bad hex",
                  Reply("00", {"02G0", "0000", "00ff", "0000", "0000", "0000", "X340", "0000"}, "0000"), true,
                  "", 2 * kStep, 255 * kStep, 0},
        ReplyCase{"Ia gain out of range",
                  Reply("00", {"0200", "0000", "0200", "0000", "0000", "0000", "0340", "0000"}, "0800"),
                  false, "Error, Kathrix returned the gain index \"08\" for Ia, which is outside 0..7", 0,
                  512 * kStep, kVpower340},
        ReplyCase{"Is gain not a number",
                  Reply("00", {"0200", "0000", "0200", "0000", "0000", "0000", "0340", "0000"}, "000A"),
                  false, "Error, Kathrix returned the gain index \"0A\" for Is, which is outside 0..7",
                  512 * kStep, 0, kVpower340}));

TEST(DecodeRow, CorrectionGivesTheElectrodeVoltages) {
  AppState s = NeutralState();
  s.cboAverage = 0;
  const std::array<double, 7> before = RowOf(3, 250, 100, -2, 6.3);
  const DecodedRow d =
      DecodeRow(ReplyScaleOf(s, true), before,
                Reply("00", {"0100", "0100", "0080", "0080", "02C0", "0140", "0340", "0200"}, "0201"));
  ASSERT_TRUE(d.gains.ok()) << d.gains.error();
  ASSERT_TRUE(d.reply.vaElectrode && d.reply.vsElectrode);
  EXPECT_EQ(d.row[kColVa], *d.reply.vaElectrode);
  EXPECT_EQ(d.row[kColVs], *d.reply.vsElectrode);
  EXPECT_NE(d.row[kColVa], 250);
  EXPECT_EQ(d.row[kColVg], -2);
  EXPECT_EQ(d.row[kColVf], 6.3);
}

}  // namespace
}  // namespace kx
