// The instrument's language on its own: hex fields, commands as the
// instrument reads them, and replies encoded and decoded without a program
// around them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "protocol/Codec.h"
#include "protocol/Hex.h"

namespace kx::protocol {
namespace {

// Pins the wire format with literal strings, from single hex fields up to whole commands and
// replies. Commands are read strictly: a wrong length, digit or code refuses the whole text.
// Replies are read leniently: a short one still decodes, with zeros for what did not arrive. Where
// a test encodes and then decodes, it also holds both directions to the same field order and
// signs.
struct HexCase {
  int value, width;
  const char* field;
};

class HexFieldTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexFieldTest, WritesTheSixteenBitTwosComplementInCapitals) {
  const HexCase& c = GetParam();
  EXPECT_EQ(HexField(c.value, c.width), c.field) << c.value;
}

// The width is a minimum, filled with zeros on the left: 8 in two digits is 08. Negative values
// are taken from 65536: -103 gives 65433, which is FF99.
INSTANTIATE_TEST_SUITE_P(Fields, HexFieldTest,
                         ::testing::Values(HexCase{639, 4, "027F"}, HexCase{-103, 4, "FF99"},
                                           HexCase{8, 2, "08"}, HexCase{64, 2, "40"}, HexCase{0, 4, "0000"},
                                           HexCase{0, 2, "00"}, HexCase{0xABCD, 4, "ABCD"},
                                           HexCase{32767, 4, "7FFF"}, HexCase{-32768, 4, "8000"},
                                           HexCase{-1, 4, "FFFF"},
                                           // Past 16 bits only the low 16 are written.
                                           HexCase{0x1027F, 4, "027F"},
                                           // A value wider than its field is written whole.
                                           HexCase{0x123, 2, "123"}));

struct ReadCase {
  const char* text;
  int value;
};

class ReadHexFieldTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHexFieldTest, ReadsDigitsUpToTheFirstOtherCharacter) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ReadHexField(c.text), c.value) << '"' << c.text << '"';
}

// Reading stops without an error, so 12G4 gives 0x12 and 0x1F gives the 0 before the x. From 8000
// upwards the value is negative: the long text ends in F0F0, 61680, and 61680 - 65536 = -3856.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadHexFieldTest,
    ::testing::Values(ReadCase{"027F", 639}, ReadCase{"FF99", -103}, ReadCase{"ff99", -103},
                      ReadCase{"7FFF", 32767}, ReadCase{"8000", -32768}, ReadCase{"FFFF", -1},
                      ReadCase{"11", 0x11}, ReadCase{"", 0}, ReadCase{"G123", 0}, ReadCase{" 123", 0},
                      ReadCase{"-001", 0}, ReadCase{"+001", 0}, ReadCase{"12G4", 0x12}, ReadCase{"0x1F", 0},
                      // More than four digits: the low 16 bits.
                      ReadCase{"12345", 0x2345}, ReadCase{"123456789ABCDEF0F0F0", -3856}));

// Unlike ReadHexField, this refuses an empty text or a stray character instead of returning a
// number, and its result is unsigned: FF99 stays 65433 here and is -103 there.
TEST(ParseCommandHexTest, TakesOnlyDigitsAndCapitals) {
  EXPECT_EQ(ParseCommandHex("027F"), 639u);
  EXPECT_EQ(ParseCommandHex("FF99"), 0xFF99u);
  EXPECT_EQ(ParseCommandHex("8F"), 0x8Fu);
  for (const char* bad : {"", "027f", "02 F", "G000", "-001", "+001", "0x1F"})
    EXPECT_FALSE(ParseCommandHex(bad)) << '"' << bad << '"';
}

TEST(DecodeCommandTest, ReadsCodeAndFourSignedFields) {
  // Two digits of code and four fields of four digits, 18 characters in all: 10, 027F = 639, 0037
  // = 55, 00CC = 204, FF99 = -103.
  const auto c = DecodeCommand("10027F003700CCFF99");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->code, CommandCode::Measure);
  EXPECT_EQ(c->fields, (std::array<int, 4>{639, 55, 204, -103}));
}

TEST(DecodeCommandTest, EveryCodeReadsBackAsItselfAndNoOtherCodeReads) {
  const std::pair<CommandCode, const char*> codes[] = {
      {CommandCode::Settings, "00"}, {CommandCode::Measure, "10"}, {CommandCode::Apply, "20"},
      {CommandCode::EndOfRun, "30"}, {CommandCode::Heater, "40"},  {CommandCode::Ping, "50"}};
  for (const auto& [code, text] : codes) {
    EXPECT_EQ(CodeText(code), text);
    EXPECT_EQ(CommandCodeFrom(text), code) << text;
    // Sixteen zeros fill the four fields, so the code is the one thing that varies.
    const auto c = DecodeCommand(std::string(text) + std::string(16, '0'));
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(c->code, code) << text;
  }
  for (const char* other : {"01", "60", "11", "FF", "0A"}) EXPECT_FALSE(CommandCodeFrom(other)) << other;
}

TEST(DecodeCommandTest, RefusesWhatTheInstrumentWouldNotRead) {
  // The first two are one character short and one too long. The others, apart from the empty text,
  // have the right length and fail on a lower-case digit, a bad or unknown code, or a space inside
  // a field.
  for (const char* bad : {"10027F003700CC007", "10027F003700CC00700", "10027f003700CC0070",
                          "1X027F003700CC0070", "10027F0037 0CC0070", "", "60027F003700CC0070"})
    EXPECT_FALSE(DecodeCommand(bad)) << '"' << bad << '"';
}

TEST(EncodeTest, CommandsOfTheOperatingPoint) {
  const OutputScale k{19.0, 19.0, 1.0, 1.0, 1.0};
  const SetPointFields f = EncodeSetPoints({200, 0, -10, 6.3}, k);
  // The fields are optional and are dereferenced further down, so all four must be there.
  ASSERT_TRUE(f.complete());
  // The grid's -10 V is sent as a positive number: in steps of 50/1023 V it is 204.6 steps,
  // written as 204 = 00CC. The screen's 0 V is not a zero field either, but 0037 = 55.
  EXPECT_EQ(SetPointCommand(CommandCode::Measure, f), "10027F003700CC0070");
  EXPECT_EQ(SetPointCommand(CommandCode::Apply, f), "20027F003700CC0070");
  EXPECT_EQ(HeaterCommand(*EncodeHeater(0.0, 19.0)), "40" + std::string(16, '0'));
  // What the instrument reads back is what was meant.
  const auto back = DecodeCommand(SetPointCommand(CommandCode::Measure, f));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fields, (std::array<int, 4>{*f.va, *f.vs, *f.vg, *f.vf}));
}

TEST(EncodeTest, SetPointOutsideSixteenBitsLeavesItsFieldEmpty) {
  // Only the second scale value differs from the test above, and only vf is lost: one field that
  // cannot be encoded leaves the other three usable.
  const SetPointFields f = EncodeSetPoints({200, 0, -10, 6.3}, {19.0, 0.0, 1.0, 1.0, 1.0});
  EXPECT_TRUE(f.va && f.vs && f.vg);
  EXPECT_FALSE(f.vf);  // a reference of 0 V: no number
  EXPECT_FALSE(f.complete());
}

TEST(EncodeTest, SettingsNameTheFirstListWithoutACode) {
  SettingsRefusal refused{};
  const auto codes = EncodeSettings(8, 8, 6, 0, refused);
  ASSERT_TRUE(codes);
  // The arguments are positions in the lists; what is sent are the codes found there, in the last
  // eight digits.
  EXPECT_EQ(SettingsCommand(*codes), "00000000008F400808");
  EXPECT_FALSE(EncodeSettings(8, 9, 7, 0, refused));
  // The refusal names the second list with its index 9, not the 7 that follows it.
  EXPECT_EQ(refused.list, SettingsList::IsRange);
  EXPECT_EQ(refused.index, 9);
  // A negative index is refused like one past the end.
  EXPECT_FALSE(EncodeSettings(8, 8, 6, -1, refused));
  EXPECT_EQ(refused.list, SettingsList::Compliance);
}

TEST(ReplyTest, EncodedReplyDecodesToItsFields) {
  const std::array<int, 8> fields{0x0200, 0x0201, 0x0030, 0x0031, 0x02A0, 0x0150, 0x032E, -5};
  const std::string reply = EncodeReply("11", fields, 3, 6);
  ASSERT_EQ(reply.size(), kReplyLength);
  // The gain indexes follow the status and the eight fields: 2 + 8 x 4 = 34, then two digits for
  // each index.
  EXPECT_EQ(reply.substr(34), "0306");
  ReplyScale k;
  k.averagingIndex = 0;
  const Reply r = DecodeReply(reply, k);
  EXPECT_EQ(r.status, "11");
  EXPECT_TRUE(r.compliance);
  // raw and text count the fields from 1, the array given to the encoder from 0.
  for (std::size_t f = 1; f <= 8; ++f) EXPECT_EQ(r.raw[f], fields[f - 1]) << f;
  EXPECT_EQ(r.text[8], "FFFB");
  EXPECT_EQ(r.iaGainIndex, 3);
  EXPECT_EQ(r.isGainIndex, 6);
  // Field 1 of 0200 is 140.449 mA before the gain of 10.
  EXPECT_NEAR(r.iaAveraged, 512 * 5.0 / 1024 * 1000 / 17.8, 1e-9);
  // Gain index 3 divides by 10, giving 14.0449 mA; index 6 divides by 100.
  EXPECT_NEAR(r.ia, r.iaAveraged / 10, 1e-12);
  EXPECT_NEAR(r.is, r.isAveraged / 100, 1e-12);
  ASSERT_TRUE(r.vaElectrode && r.vsElectrode);
  // The electrode sits below the measured voltage by the drop over 17.8 ohm and a fixed 0.6 V. At
  // 14.0449 mA, divided by 1000 to get amperes, the drop is 0.25 V, so 0.85 V in all.
  EXPECT_NEAR(*r.vaElectrode, r.vaMeasured - r.ia / 1000 * 17.8 - 0.6, 1e-9);
}

TEST(ReplyTest, ShortReplyReadsMissingFieldsAsZeroAndWithoutCorrectionNoElectrodeVoltages) {
  ReplyScale k;
  k.correction = false;
  // Ten characters: the status and two whole fields, with nothing from field 3 onwards.
  const Reply r = DecodeReply("0002000200", k);
  EXPECT_EQ(r.status, "00");
  EXPECT_EQ(r.raw[1], 0x0200);
  EXPECT_EQ(r.text[2], "0200");  // as far as it arrived
  EXPECT_EQ(r.text[3], "");
  EXPECT_EQ(r.raw[3], 0);
  EXPECT_EQ(r.iaGainIndex, 0);
  EXPECT_EQ(r.isGainIndex, 0);
  // Gain digits that did not arrive read as index 0, which is in the table, so the gains count as
  // known.
  EXPECT_TRUE(r.gainsKnown());
  EXPECT_FALSE(r.vaElectrode);
  EXPECT_FALSE(r.vsElectrode);
}

TEST(ReplyTest, GainIndexOutsideTheTableLeavesItsCurrentUnknown) {
  ReplyScale k;
  k.averagingIndex = 6;  // automatic: the known index decides
  const Reply r = DecodeReply(EncodeReply("00", {100, 100, 100, 100, 0, 0, 0, 0}, 8, 5), k);
  EXPECT_FALSE(r.iaGainIndex);
  EXPECT_EQ(r.isGainIndex, 5);
  EXPECT_FALSE(r.gainsKnown());
  // The 0 stands for a current that could not be worked out, not for a measured zero; gainsKnown()
  // tells the two apart.
  EXPECT_EQ(r.ia, 0.0);
  // With ia's index unknown, the 5 of the other current alone sets the averaging.
  EXPECT_EQ(r.averaging, 2);
  EXPECT_NEAR(r.is, r.isAveraged / 50, 1e-12);
}

}  // namespace
}  // namespace kx::protocol
