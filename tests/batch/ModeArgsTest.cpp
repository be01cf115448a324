// Each mode's own arguments: the line's mode and the arguments handed back
// agree, a mode takes none of another mode's options, the DEVICE of --port
// read on its own, and the files a mode's output check sees.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "batch/CommandLine.h"
#include "batch/OutputChecks.h"
#include "batch/Refusals.h"

namespace kx::batch {
namespace {

using Argv = std::vector<std::string>;

// main() takes the windows' arguments by their type and hands a batch mode's
// on unseen: the arguments must be those of the line's mode, whether the line
// was accepted, refused or asked for help.
TEST(ModeArgs, TheArgumentsAreThoseOfTheLinesMode) {
  const struct {
    Argv args;
    Mode mode;
  } cases[] = {
      {{"--simulate"}, Mode::window},
      {{"--bogus"}, Mode::window},
      {{"-h"}, Mode::window},
      {{"measure", "s.kxs", "--port", "sim"}, Mode::measure},
      {{"measure", "s.kxs"}, Mode::measure},
      {{"quicktest", "pentode", "s.kxs", "--port", "sim"}, Mode::quicktest},
      {{"quicktest", "--help"}, Mode::quicktest},
      {{"model", "triode", "a.csv"}, Mode::model},
      {{"model"}, Mode::model},
      {{"library", "list"}, Mode::library},
      {{"library", "export", "1"}, Mode::library},
      {{"match", "quads", "--tube", "EL34"}, Mode::match},
      {{"match", "pairs", "-h"}, Mode::match},
      {{"report", "1", "--library", "l.db", "--pdf", "r.pdf"}, Mode::report},
      {{"report"}, Mode::report},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.mode, c.mode);
    EXPECT_EQ(cl.args.index(), static_cast<std::size_t>(c.mode)) << "the arguments of another mode";
  }
}

// An option one mode takes is unknown to the others: each mode reads its own
// table, none of another's.
TEST(ModeArgs, AModeTakesNoneOfAnotherModesOptions) {
  const Refusal cases[] = {
      {{"match", "pairs", "--tube", "t", "--recent"}, "unknown option \"--recent\""},
      {{"match", "pairs", "--tube", "t", "--csv", "c.csv"}, "unknown option \"--csv\""},
      {{"library", "list", "--tolerance", "5"}, "unknown option \"--tolerance\""},
      {{"library", "list", "--paper", "a4"}, "unknown option \"--paper\""},
      {{"report", "1", "--library", "l", "--pdf", "x.pdf", "--matrix", "m"}, "unknown option \"--matrix\""},
      {{"report", "1", "--library", "l", "--pdf", "x.pdf", "--recent"}, "unknown option \"--recent\""},
      {{"model", "triode", "a.csv", "--port", "sim"}, "unknown option \"--port\""},
      {{"model", "triode", "a.csv", "--library", "l"}, "unknown option \"--library\""},
      {{"model", "triode", "a.csv", "--model", "triode"}, "unknown option \"--model\""},
      {{"quicktest", "triode", "s.kxs", "--port", "sim", "--weight", "robust"},
       "unknown option \"--weight\""},
      {{"quicktest", "triode", "s.kxs", "--port", "sim", "--pdf", "x.pdf"}, "unknown option \"--pdf\""},
      {{"measure", "s.kxs", "--port", "sim", "--compare"}, "unknown option \"--compare\""},
      {{"measure", "s.kxs", "--port", "sim", "--tsv"}, "unknown option \"--tsv\""},
      {{"--tube", "12AX7"}, "unknown option \"--tube\""},
      {{"--simulate", "--pdf", "x.pdf"}, "unknown option \"--pdf\""},
  };
  ExpectRefusals(cases);
}

// When a line is wrong twice, the reason told is the one it always was.
TEST(ModeArgs, OfTwoFaultsTheSameOneIsTold) {
  const Refusal cases[] = {
      // --paper without --pdf before the missing --tube.
      {{"match", "pairs", "--paper", "letter"}, "--paper belongs to --pdf FILE"},
      // The options in the order given, before the set-up file and the port.
      {{"measure", "--section", "3", "--param", "va"}, "--section wants 1 or 2, got \"3\""},
      {{"measure", "--param", "va", "--section", "3"}, "unknown --param \"va\""},
      {{"measure", "--model", "diode"},
       "--model wants triode, pentode, triode-grid or dempwolf, got \"diode\""},
      {{"measure", "a.kxs", "b.kxs"}, "one set-up file expected"},
      // The port before what belongs together.
      {{"measure", "s.kxs", "--port", "0", "--plot-size", "200x200"}, "port number 0 is outside 1..10"},
      {{"quicktest", "triode", "s.kxs", "--port", "sim:", "--repeat"},
       "sim: names no tube: give sim, or sim:TUBE with one of 12AX7, 12AU7, 12AT7, 300B, 2A3, EL34, 6L6GC, "
       "KT88, 12AX7-DZ"},
      // A box needs its type; its first label and section are its own.
      {{"quicktest", "triode", "s.kxs", "--port", "sim", "--repeat", "--section", "2"},
       "--repeat wants --tube TYPE, the type of the tubes in the box"},
      // The record id before the files of an export.
      {{"library", "export", "0"}, "the record id \"0\" is not a whole number from 1"},
      {{"report", "x", "--pdf", "r.pdf"}, "the record id \"x\" is not a whole number from 1"},
  };
  ExpectRefusals(cases);
  const CommandLine box = ParseCommandLine(
      {"quicktest", "triode", "s.kxs", "--port", "sim", "--repeat", "--tube", "12AX7", "--section", "2"});
  ASSERT_EQ(box.error, "") << "a box of second sections";
  EXPECT_EQ(std::get<QuickTestArgs>(box.args).section, 2);
}

TEST(ModeArgs, TheDeviceOfAPortIsReadOnItsOwn) {
  const struct {
    const char* device;
    bool simulate;
    const char* simTube;
    int portNumber;
  } cases[] = {
      {"sim", true, "", 1}, {"sim:el34", true, "EL34", 1},  {"sim:12ax7+vg", true, "12AX7+Vg", 1},
      {"4", false, "", 4},  {"/dev/ttyACM0", false, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const Result<PortChoice> port = ResolveDevice(c.device);
    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(port->simulate, c.simulate);
    EXPECT_EQ(port->simTube, c.simTube);
    EXPECT_EQ(port->portNumber, c.portNumber);
  }
  EXPECT_EQ(ResolveDevice("/dev/ttyACM0")->portOverrides,
            (std::vector<std::pair<int, std::string>>{{1, "/dev/ttyACM0"}}));
  const Result<PortChoice> refused = ResolveDevice("12");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "port number 12 is outside 1..10");
}

// What the output check of a mode sees: every file the mode writes, in the
// order the refusals name them, and the file it reads.
TEST(ModeArgs, TheOutputCheckSeesEveryFileOfTheMode) {
  using Outputs = std::vector<std::pair<std::string, std::string>>;
  const auto listed = [](const OutputFiles& f) {
    Outputs out;
    for (const auto& [option, path] : f.outputs)
      if (!path.empty()) out.emplace_back(option, path);
    return out;
  };
  const CommandLine measure =
      ParseCommandLine({"measure", "s.kxs", "--port", "sim", "--json", "m.json", "--plot", "p.png", "--model",
                        "triode", "--csv", "c.csv", "--spice", "m.lib"});
  ASSERT_EQ(measure.error, "");
  const OutputFiles m = OutputsOf(std::get<MeasureArgs>(measure.args));
  EXPECT_EQ(m.input, (std::pair<std::string, std::string>{"the set-up file", "s.kxs"}));
  EXPECT_EQ(listed(m),
            (Outputs{{"--csv", "c.csv"}, {"--plot", "p.png"}, {"--spice", "m.lib"}, {"--json", "m.json"}}))
      << "the model's files are the run's outputs too";

  const CommandLine model = ParseCommandLine({"model", "triode", "a.csv", "b.csv", "--json", "a.json"});
  ASSERT_EQ(model.error, "");
  const OutputFiles f = OutputsOf(std::get<ModelArgs>(model.args));
  EXPECT_EQ(f.input, (std::pair<std::string, std::string>{"the data file", "a.csv"}));
  EXPECT_EQ(listed(f), (Outputs{{"--json", "a.json"}}));

  const CommandLine exported =
      ParseCommandLine({"library", "export", "3", "--csv", "x.csv", "--matrix", "x.kxd"});
  ASSERT_EQ(exported.error, "");
  EXPECT_EQ(listed(OutputsOf(std::get<LibraryArgs>(exported.args))),
            (Outputs{{"--matrix", "x.kxd"}, {"--csv", "x.csv"}}));
}

}  // namespace
}  // namespace kx::batch
