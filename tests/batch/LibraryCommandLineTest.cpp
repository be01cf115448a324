// The tube library's part of the command line: keeping a batch run, and the
// library and match modes; what each accepts and what it refuses, and why.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "batch/CommandLine.h"
#include "batch/Grading.h"
#include "batch/Refusals.h"

namespace kx::batch {
namespace {

using Argv = std::vector<std::string>;

// Checks how ParseCommandLine turns a list of arguments into a CommandLine: a mode, one arguments
// struct held in a variant, and an error text that refusals are told by. Accepted lines are
// checked field by field, after an ASSERT on the error, so a refused line ends the test before
// std::get reads its arguments. Refused lines sit in a table of arguments and reasons that is
// handed to ExpectRefusals. NextLabel, which works out the label following a given one, is tested
// here on its own.
TEST(LibraryCommandLine, ARunIsKeptUnderItsTypeLabelAndSection) {
  const CommandLine cl =
      ParseCommandLine({"quicktest", "triode", "s.kxs", "--port", "sim", "--library",
                        "postgresql://kx@shop/tubes", "--tube", "12AX7", "--label", "T07", "--section", "2"});
  ASSERT_EQ(cl.error, "");
  const auto& a = std::get<QuickTestArgs>(cl.args);
  EXPECT_EQ(a.library, "postgresql://kx@shop/tubes");
  EXPECT_EQ(a.tube, "12AX7");
  EXPECT_EQ(a.label, "T07");
  EXPECT_EQ(a.section, 2);
  // The same options in their --option=value form, which must read like the two-argument form
  // above. No --section is given, so the default shows.
  const CommandLine m = ParseCommandLine(
      {"measure", "s.kxs", "--port", "1", "--library=lib.sqlite", "--tube=EL34", "--label=P1"});
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(std::get<MeasureArgs>(m.args).library, "lib.sqlite");
  EXPECT_EQ(std::get<MeasureArgs>(m.args).section, 1) << "the first section unless told";
}

TEST(LibraryCommandLine, LibraryAndMatchModesReadTheirArguments) {
  const CommandLine list = ParseCommandLine({"library", "list", "--library", "l.db", "--tube", "6L6"});
  ASSERT_EQ(list.error, "");
  EXPECT_EQ(list.mode, Mode::library);
  EXPECT_EQ(std::get<LibraryArgs>(list.args).action, LibraryAction::list);
  EXPECT_EQ(std::get<LibraryArgs>(list.args).tube, "6L6");

  const CommandLine exp =
      ParseCommandLine({"library", "export", "42", "--library", "l.db", "--csv", "t.csv"});
  ASSERT_EQ(exp.error, "");
  EXPECT_EQ(std::get<LibraryArgs>(exp.args).action, LibraryAction::exportRecord);
  // The id arrives as the text "42" and is kept as a number; the refusals below show that "0" and
  // "x1" are turned down.
  EXPECT_EQ(std::get<LibraryArgs>(exp.args).recordId, 42);
  EXPECT_EQ(std::get<LibraryArgs>(exp.args).csv, "t.csv");

  const CommandLine match = ParseCommandLine(
      {"match", "quads", "--library", "l.db", "--tube", "EL34", "--by", "curves", "--tolerance", "2.5"});
  ASSERT_EQ(match.error, "");
  EXPECT_EQ(match.mode, Mode::match);
  EXPECT_EQ(std::get<MatchArgs>(match.args).sets, MatchedSets::quads);
  // SetSize gives the number of tubes in one set: 4 for quads here, 2 for pairs below.
  EXPECT_EQ(SetSize(std::get<MatchArgs>(match.args).sets), 4);
  EXPECT_EQ(std::get<MatchArgs>(match.args).by, library::MatchBy::Curves);
  // An exact comparison is sound because 2.5 has an exact binary form; a tolerance such as 0.1
  // might need EXPECT_DOUBLE_EQ.
  EXPECT_EQ(std::get<MatchArgs>(match.args).tolerance, 2.5);
  // Only the set and the tube type are chosen here, so --by and --tolerance must come out at their
  // defaults.
  const CommandLine plain = ParseCommandLine({"match", "pairs", "--library", "l.db", "--tube", "EL34"});
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(std::get<MatchArgs>(plain.args).sets, MatchedSets::pairs);
  EXPECT_EQ(SetSize(std::get<MatchArgs>(plain.args).sets), 2);
  EXPECT_EQ(std::get<MatchArgs>(plain.args).by, library::MatchBy::QuickTest)
      << "by the quick tests unless told";
  EXPECT_EQ(std::get<MatchArgs>(plain.args).tolerance, 10);

  // Without --library the library in use; --recent lists the journal.
  const CommandLine recent = ParseCommandLine({"library", "list", "--recent"});
  ASSERT_EQ(recent.error, "");
  EXPECT_EQ(std::get<LibraryArgs>(recent.args).library, "");
  EXPECT_TRUE(std::get<LibraryArgs>(recent.args).recent);
  // The earlier list line did not give --recent, so the flag must be off unless asked for.
  EXPECT_FALSE(std::get<LibraryArgs>(list.args).recent);
  // A run can be kept with --tube and --label alone. The reverse does not hold: --library without
  // them is refused below.
  const CommandLine keep =
      ParseCommandLine({"quicktest", "triode", "s.kxs", "--port", "sim", "--tube", "12AX7", "--label", "T1"});
  ASSERT_EQ(keep.error, "");
  EXPECT_EQ(std::get<QuickTestArgs>(keep.args).library, "");
  EXPECT_EQ(std::get<QuickTestArgs>(keep.args).label, "T1");
  // With no mode word in front, the line belongs to the windows, which take --library as well.
  const CommandLine window = ParseCommandLine({"--simulate", "--library", "shop.sqlite"});
  ASSERT_EQ(window.error, "");
  EXPECT_EQ(window.mode, Mode::window);
  EXPECT_EQ(std::get<WindowArgs>(window.args).library, "shop.sqlite");

  // With --repeat the label names only where the box starts. It may even be left out, though
  // without --repeat a --tube needs its --label.
  const CommandLine box = ParseCommandLine(
      {"quicktest", "pentode", "s.kxs", "--port", "sim", "--repeat", "--tube", "EL34", "--label", "P07"});
  ASSERT_EQ(box.error, "");
  EXPECT_TRUE(std::get<QuickTestArgs>(box.args).repeat);
  EXPECT_EQ(std::get<QuickTestArgs>(box.args).label, "P07") << "the first tube's label";

  // Help is recognised on lines that are otherwise incomplete: the first names neither list nor
  // export, the second has no --tube. Only the help flag is checked.
  EXPECT_TRUE(ParseCommandLine({"library", "--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"match", "pairs", "-h"}).help);
}

// The digits at the end count up and the text before them stays. Leading zeros are kept, so T09
// gives T10 and box-007 gives box-008; when the digits overflow, the label grows, as T99 to T100.
// A label without digits counts as the first, so X is followed by X2, and one of digits alone
// simply counts on, 12 to 13.
TEST(Grading, TheNextLabelCountsOnAtTheSameWidth) {
  const std::pair<const char*, const char*> cases[] = {
      {"T01", "T02"},         {"T09", "T10"}, {"T99", "T100"}, {"A9", "A10"},
      {"box-007", "box-008"}, {"X", "X2"},    {"12", "13"}};
  for (const auto& [label, next] : cases) EXPECT_EQ(NextLabel(label), next) << label;
}

// Pins the wording of each reason as well as the refusal, so a changed message in the parser needs
// its row changed here too.
TEST(LibraryCommandLine, RefusesWithTheReason) {
  // Close rows mark where one rule gives way to another. With --library but neither --tube nor
  // --label, the reason is that the option belongs to them; once one of the two is present, it is
  // that they go together. The doubled --library also lacks both, yet the repetition is what gets
  // told. Library export refuses --tube by name because library list takes it, while --by is
  // simply unknown to the mode. Numbers are read strictly: "+1" is no section, and "5%" and "nan"
  // are no tolerance.
  const Refusal cases[] = {
      {{"measure", "s.kxs", "--port", "1", "--library", "l.db"},
       "--library and --section belong to --tube TYPE --label LABEL, the record the run keeps"},
      {{"measure", "s.kxs", "--port", "1", "--library", "l.db", "--tube", "12AX7"},
       "--tube TYPE and --label LABEL go together: they name the record the run keeps"},
      {{"measure", "s.kxs", "--port", "1", "--label", "T1"},
       "--tube TYPE and --label LABEL go together: they name the record the run keeps"},
      {{"quicktest", "triode", "s.kxs", "--port", "1", "--section", "1"},
       "--library and --section belong to --tube TYPE --label LABEL, the record the run keeps"},
      {{"measure", "s.kxs", "--port", "1", "--library", "l", "--tube", "t", "--label", "x", "--section", "3"},
       "--section wants 1 or 2, got \"3\""},
      {{"measure", "s.kxs", "--port", "1", "--library", "l", "--tube", "t", "--label", "x", "--section",
        "+1"},
       "--section wants 1 or 2, got \"+1\""},
      {{"measure", "s.kxs", "--port", "1", "--library", "a", "--library", "b"}, "--library is given twice"},
      {{"library"}, "library wants list or export"},
      {{"library", "show"}, "library wants list or export, got \"show\""},
      {{"library", "list", "--library", "l", "stray"}, "unknown argument \"stray\""},
      {{"library", "list", "--library", "l", "--by", "curves"}, "unknown option \"--by\""},
      {{"library", "export", "--library", "l", "--csv", "c"}, "library export wants one record id"},
      {{"library", "export", "0", "--library", "l", "--csv", "c"},
       "the record id \"0\" is not a whole number from 1"},
      {{"library", "export", "x1", "--library", "l", "--csv", "c"},
       "the record id \"x1\" is not a whole number from 1"},
      {{"library", "export", "1", "--library", "l"}, "library export wants --csv FILE or --matrix FILE"},
      {{"library", "export", "1", "--library", "l", "--csv", "c", "--tube", "t"},
       "library export takes no --tube"},
      {{"match"}, "match wants pairs or quads"},
      {{"match", "triples", "--library", "l", "--tube", "t"}, "match wants pairs or quads, got \"triples\""},
      {{"match", "pairs", "--library", "l"}, "match wants --tube TYPE"},
      {{"library", "export", "1", "--csv", "c", "--recent"}, "library export takes no --recent"},
      {{"quicktest", "triode", "s.kxs", "--port", "sim", "--repeat"},
       "--repeat wants --tube TYPE, the type of the tubes in the box"},
      {{"measure", "s.kxs", "--port", "sim", "--repeat", "--tube", "t"}, "unknown option \"--repeat\""},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--by", "gm"},
       "--by wants quicktest or curves, got \"gm\""},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--tolerance", "-1"},
       "--tolerance wants a percentage of 0 or more, got \"-1\""},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--tolerance", "5%"},
       "--tolerance wants a percentage of 0 or more, got \"5%\""},
      {{"match", "pairs", "--library", "l", "--tube", "t", "--tolerance", "nan"},
       "--tolerance wants a percentage of 0 or more, got \"nan\""},
  };
  ExpectRefusals(cases);
}

}  // namespace
}  // namespace kx::batch
