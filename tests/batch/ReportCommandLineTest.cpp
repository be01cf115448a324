// The reports' part of the command line: `kathrix report ID...` and match's
// --pdf; what each accepts and what it refuses, and why.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "batch/CommandLine.h"
#include "batch/Refusals.h"

namespace kx::batch {
namespace {

// Hands lists of arguments to ParseCommandLine within the test's own process and checks what comes
// back. An accepted line has an empty error and its values in ReportArgs or MatchArgs inside a
// variant; std::get throws on the wrong alternative, so the error is asserted first. Refused lines
// go through ExpectRefusals, which compares the whole message. The last test prints two usage
// texts into memory and searches them.
TEST(ReportCommandLine, ReportReadsItsRecordsInOrderAndItsPaper) {
  const CommandLine cl =
      ParseCommandLine({"report", "12", "3", "40", "--library", "shop.sqlite", "--pdf", "out.pdf"});
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, Mode::report);
  const auto& a = std::get<ReportArgs>(cl.args);
  // The ids neither rise nor fall, so a parser that sorted them would give 3, 12, 40 and fail
  // here.
  EXPECT_EQ(a.recordIds, (std::vector<long long>{12, 3, 40}));
  EXPECT_EQ(a.library, "shop.sqlite");
  EXPECT_EQ(a.pdf, "out.pdf");
  EXPECT_EQ(a.paper, report::Paper::A4) << "A4 unless told";
  // The two spellings of an option, --name=value and --name value, are mixed in one line.
  const CommandLine letter =
      ParseCommandLine({"report", "1", "--library=l.db", "--pdf=x.pdf", "--paper", "letter"});
  ASSERT_EQ(letter.error, "");
  EXPECT_EQ(std::get<ReportArgs>(letter.args).paper, report::Paper::Letter);
  // No id, --library or --pdf is given here, yet help must still be recognised.
  EXPECT_TRUE(ParseCommandLine({"report", "--help"}).help);
}

TEST(ReportCommandLine, MatchTakesAPdfAndItsPaper) {
  const CommandLine m = ParseCommandLine(
      {"match", "quads", "--library", "l.db", "--tube", "EL34", "--pdf", "sets.pdf", "--paper", "letter"});
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(std::get<MatchArgs>(m.args).pdf, "sets.pdf");
  EXPECT_EQ(std::get<MatchArgs>(m.args).paper, report::Paper::Letter);
  const CommandLine plain = ParseCommandLine({"match", "pairs", "--library", "l.db", "--tube", "EL34"});
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(std::get<MatchArgs>(plain.args).pdf, "") << "no report unless asked";
}

TEST(ReportCommandLine, RefusesWithTheReason) {
  // A line with several things wrong pins which reason comes first: a bare "report" lacks the id,
  // the library and the PDF, and the id is the one told. "2b" is refused whole, not read as 2, and
  // "A4" fails because the value's case counts.
  const Refusal cases[] = {
      {{"report"}, "report wants at least one record id"},
      {{"report", "--library", "l", "--pdf", "x.pdf"}, "report wants at least one record id"},
      {{"report", "0", "--library", "l", "--pdf", "x.pdf"},
       "the record id \"0\" is not a whole number from 1"},
      {{"report", "1", "2b", "--library", "l", "--pdf", "x.pdf"},
       "the record id \"2b\" is not a whole number from 1"},
      {{"report", "1", "--pdf", "x.pdf"}, "--library DB is required"},
      {{"report", "1", "--library", "l"}, "report wants --pdf FILE"},
      {{"report", "1", "--library", "l", "--pdf", "x.pdf", "--paper", "A4"},
       "--paper wants a4 or letter, got \"A4\""},
      {{"report", "1", "--library", "l", "--pdf", "x.pdf", "--tube", "t"}, "unknown option \"--tube\""},
      {{"report", "1", "--library", "l", "--pdf", "a.pdf", "--pdf", "b.pdf"}, "--pdf is given twice"},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--paper", "letter"},
       "--paper belongs to --pdf FILE"},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--pdf", "x.pdf", "--paper", "legal"},
       "--paper wants a4 or letter, got \"legal\""},
      {{"library", "list", "--library", "l", "--pdf", "x.pdf"}, "unknown option \"--pdf\""},
  };
  ExpectRefusals(cases);
}

TEST(ReportCommandLine, TheHelpNamesTheReport) {
  char text[4096] = {};
  // One byte less than the buffer is offered, so the last byte stays zero and the text is
  // terminated even if the help fills the other 4095.
  std::FILE* f = fmemopen(text, sizeof text - 1, "w");
  ASSERT_NE(f, nullptr);
  PrintUsage(Mode::report, f);
  PrintUsage(Mode::window, f);
  // Closing flushes the stream; the buffer may be incomplete before that.
  std::fclose(f);
  const std::string help = text;
  EXPECT_NE(help.find("usage: kathrix report ID... [--library DB] --pdf FILE"), std::string::npos) << help;
  const auto first = help.find("kathrix report ID...");
  // The search resumes one character after the first hit, which lies in the report usage if that
  // names the command, as it was printed first.
  EXPECT_NE(help.find("kathrix report ID...", first + 1), std::string::npos)
      << "the windows' help names it too";
}

}  // namespace
}  // namespace kx::batch
