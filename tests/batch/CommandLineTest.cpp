// The command line of every mode: what is accepted and what it means, and
// what is refused and why.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "batch/CommandLine.h"
#include "batch/Refusals.h"

namespace kx::batch {
namespace {

using Argv = std::vector<std::string>;

// Gives each option a distinct value, so that two fields mixed up by the parser show. --plot-size,
// --quiet and the model options have their own tests below.
TEST(CommandLine, MeasureReadsEveryOption) {
  // The list starts with the mode word; the program's own name is not part of it.
  const CommandLine cl =
      ParseCommandLine({"measure", "s.kxs", "--port", "3", "--matrix", "m.kxd", "--list", "l.kxd", "--block",
                        "b.kxd", "--csv", "c.csv", "--plot", "p.png", "--param", "dvdia", "--no-text"});
  // Checked first and fatally: the failure then prints the parser's reason, where going on would
  // compare fields of a refused command line.
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, Mode::measure);
  EXPECT_FALSE(cl.help);
  // The args variant holds the type that belongs to the mode; std::get throws if it holds another
  // one.
  const auto& a = std::get<MeasureArgs>(cl.args);
  EXPECT_EQ(a.setup, "s.kxs");
  EXPECT_EQ(a.matrix, "m.kxd");
  EXPECT_EQ(a.list, "l.kxd");
  EXPECT_EQ(a.block, "b.kxd");
  EXPECT_EQ(a.csv, "c.csv");
  EXPECT_EQ(a.plot, "p.png");
  // The word is stored as a number: dvdia is 4.
  EXPECT_EQ(a.param, 4);
  // The option is negative and the field positive, so giving --no-text turns addText off.
  EXPECT_FALSE(a.addText);
  EXPECT_EQ(a.port.portNumber, 3);
  EXPECT_FALSE(a.port.simulate);
  EXPECT_TRUE(a.port.portOverrides.empty()) << "a port number is mapped as the windows map it";
}

// Without --plot-size a plot is 551 by 361 pixels. --quiet is off unless given, and both measure
// and quicktest take it.
TEST(CommandLine, PlotSizeAndQuiet) {
  const CommandLine plain = ParseCommandLine({"measure", "s.kxs", "--port", "sim", "--plot", "p.png"});
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(std::get<MeasureArgs>(plain.args).plotWidth, 551);
  EXPECT_EQ(std::get<MeasureArgs>(plain.args).plotHeight, 361);
  EXPECT_FALSE(std::get<MeasureArgs>(plain.args).quiet);
  // A capital X divides width and height as well as the small one that the refusal text shows.
  const CommandLine sized = ParseCommandLine(
      {"measure", "s.kxs", "--port", "sim", "--plot", "p.png", "--plot-size", "1200X800", "--quiet"});
  ASSERT_EQ(sized.error, "");
  EXPECT_EQ(std::get<MeasureArgs>(sized.args).plotWidth, 1200);
  EXPECT_EQ(std::get<MeasureArgs>(sized.args).plotHeight, 800);
  EXPECT_TRUE(std::get<MeasureArgs>(sized.args).quiet);
  const CommandLine qt = ParseCommandLine({"quicktest", "triode", "q.kxs", "--port", "sim", "--quiet"});
  ASSERT_EQ(qt.error, "");
  EXPECT_TRUE(std::get<QuickTestArgs>(qt.args).quiet);
}

TEST(CommandLine, QuicktestReadsItsKindAndOptions) {
  // After the kind, options and the set-up file may come in either order, and a value may follow
  // the option as the next word or after an equals sign.
  const CommandLine cl = ParseCommandLine({"quicktest", "pentode", "--tsv", "--port=sim:el34", "q.kxs"});
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, Mode::quicktest);
  const auto& a = std::get<QuickTestArgs>(cl.args);
  EXPECT_EQ(a.kind, kQuickTestPentode);
  EXPECT_EQ(a.setup, "q.kxs");
  EXPECT_TRUE(a.tsv);
  EXPECT_TRUE(a.port.simulate);
  EXPECT_EQ(a.port.simTube, "EL34") << "the tube's own spelling";
  const CommandLine triode = ParseCommandLine({"quicktest", "triode", "q.kxs", "--port", "sim"});
  ASSERT_EQ(triode.error, "");
  EXPECT_EQ(std::get<QuickTestArgs>(triode.args).kind, kQuickTestTriode);
}

// One --port text of a batch run and the choice it must give. Paths and the simulator have no
// number of their own and leave portNumber at 1.
struct DeviceCase {
  const char* device;
  bool simulate;
  int portNumber;
  const char* override;  // the device standing in for port 1; empty: none
};

// A path becomes an override of port 1: /dev/ttyUSB3 gives port number 1 and the pair of 1 and
// /dev/ttyUSB3. A text of digits is a port number even with a leading zero, so 07 is port 7 and
// overrides nothing.
TEST(CommandLine, PortOfABatchRunIsANumberAPathOrTheSimulator) {
  const DeviceCase cases[] = {
      {"1", false, 1, ""},          {"10", false, 10, ""},
      {"07", false, 7, ""},         {"/dev/ttyUSB3", false, 1, "/dev/ttyUSB3"},
      {"./pty", false, 1, "./pty"}, {"sim", true, 1, ""},
  };
  for (const DeviceCase& c : cases) {
    // Names the device in the failures below, whose own messages do not mention it.
    SCOPED_TRACE(c.device);
    const CommandLine cl = ParseCommandLine({"measure", "s.kxs", "--port", c.device});
    ASSERT_EQ(cl.error, "");
    const PortChoice& port = std::get<MeasureArgs>(cl.args).port;
    EXPECT_EQ(port.simulate, c.simulate);
    EXPECT_EQ(port.portNumber, c.portNumber);
    // Looks at the first character: an empty text in the table means that no override is expected.
    if (*c.override) {
      ASSERT_EQ(port.portOverrides.size(), 1u);
      // The outer parentheses are needed because the macro would otherwise split its arguments at
      // the comma inside the braces.
      EXPECT_EQ(port.portOverrides[0], (std::pair<int, std::string>{1, c.override}));
    } else {
      EXPECT_TRUE(port.portOverrides.empty());
    }
  }
}

// With no mode word the command line is for the windows, and there --port has another form,
// N=DEVICE, which may be repeated for different ports.
TEST(CommandLine, WindowsTakeTheSimulatorAndOnePortOverridePerPort) {
  // In --port=10=COM12 the first equals sign ends the option's name and the second parts the port
  // from the device. -platform with its value is Qt's own option and passes without an error,
  // while an unknown one such as --bogus is refused.
  const CommandLine cl = ParseCommandLine(
      {"--simulate=6l6gc", "-platform", "offscreen", "--port", "3=/dev/a", "--port=10=COM12"});
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, Mode::window);
  const PortChoice& port = std::get<WindowArgs>(cl.args).port;
  EXPECT_TRUE(port.simulate);
  EXPECT_EQ(port.simTube, "6L6GC") << "the tube's own name";
  const std::vector<std::pair<int, std::string>> expected = {{3, "/dev/a"}, {10, "COM12"}};
  EXPECT_EQ(port.portOverrides, expected);

  // The bare option is valid and leaves the tube's name empty; --simulate= with nothing after it
  // is refused, as the table of refusals shows.
  const CommandLine plain = ParseCommandLine({"--simulate"});
  ASSERT_EQ(plain.error, "");
  EXPECT_TRUE(std::get<WindowArgs>(plain.args).port.simulate);
  EXPECT_EQ(std::get<WindowArgs>(plain.args).port.simTube, "") << "the simulator's default tube";
}

// Each line but the first would be refused without its help option: for an unknown option, a
// forgotten value or a missing kind. Help must be found before such errors count, and the mode
// must still be right, since each mode has its own help.
TEST(CommandLine, HelpOfEachModeWinsOverTheRest) {
  const struct {
    Argv args;
    Mode mode;
  } cases[] = {
      {{"--help"}, Mode::window},
      {{"--bogus", "-h"}, Mode::window},
      {{"measure", "--matrix", "--help"}, Mode::measure},
      {{"quicktest", "--help"}, Mode::quicktest},
  };
  for (const auto& c : cases) {
    const CommandLine cl = ParseCommandLine(c.args);
    EXPECT_TRUE(cl.help) << c.args.front();
    EXPECT_EQ(cl.mode, c.mode) << c.args.front();
  }
}

// Each row pairs a command line with the full text of its refusal, so a changed wording in the
// parser needs a change here. Where several things are wrong, the row also fixes which one is
// reported: measure alone lacks both a set-up file and a port, and the set-up file is named.
TEST(CommandLine, RefusesWithTheReason) {
  // Two dashes make a value look like an option: --port --matrix is a forgotten value, but --port
  // -1 is read as a value and refused as a device. Giving an option twice is found across its
  // spellings, as with --simulate and --simulate=6L6. For the windows' --port it goes by port
  // number, so 3 and 3 clash where 3 and 10 do not. The port of twenty nines is larger than 64
  // bits hold, yet it must be reported as out of range with its digits unchanged.
  const Refusal cases[] = {
      // A value that is another option is a forgotten value, not a file name.
      {{"measure", "s.kxs", "--port", "1", "--list", "--no-text"},
       "--list needs a value, not the option \"--no-text\""},
      {{"measure", "s.kxs", "--port", "--matrix", "m.kxd"},
       "--port needs a value, not the option \"--matrix\""},
      {{"measure", "s.kxs", "--port", "1", "--csv=--x"}, "--csv needs a value, not the option \"--x\""},
      // A second option must not silently win over the first.
      {{"measure", "s.kxs", "--port", "1", "--matrix", "a.kxd", "--matrix", "b.kxd"},
       "--matrix is given twice"},
      {{"measure", "s.kxs", "--port", "1", "--port", "2"}, "--port is given twice"},
      {{"measure", "s.kxs", "--port", "1", "--no-text", "--no-text"}, "--no-text is given twice"},
      {{"quicktest", "triode", "s.kxs", "--port", "1", "--tsv", "--tsv"}, "--tsv is given twice"},
      {{"--simulate", "--simulate=6L6"}, "--simulate is given twice"},
      {{"--port", "3=/dev/a", "--port", "3=/dev/b"}, "--port 3=DEVICE is given twice"},
      // All digits is a port number, however long; 1..10 only.
      {{"measure", "s.kxs", "--port", "0"}, "port number 0 is outside 1..10"},
      {{"measure", "s.kxs", "--port", "11"}, "port number 11 is outside 1..10"},
      {{"measure", "s.kxs", "--port", "100"}, "port number 100 is outside 1..10"},
      {{"measure", "s.kxs", "--port", "99999999999999999999"},
       "port number 99999999999999999999 is outside 1..10"},
      // Anything else that is neither a path nor the simulator is no device.
      {{"measure", "s.kxs", "--port", "-1"},
       "--port wants a port number 1..10, a device path or sim, got \"-1\""},
      {{"measure", "s.kxs", "--port", "+3"},
       "--port wants a port number 1..10, a device path or sim, got \"+3\""},
      {{"measure", "s.kxs", "--port", "3.0"},
       "--port wants a port number 1..10, a device path or sim, got \"3.0\""},
      {{"measure", "s.kxs", "--port", "ttyUSB0"},
       "--port wants a port number 1..10, a device path or sim, got \"ttyUSB0\""},
      {{"measure", "s.kxs", "--port", "simulator"},
       "--port wants a port number 1..10, a device path or sim, got \"simulator\""},
      // The windows' --port N=DEVICE: N is a whole number 1..10, written plainly.
      {{"--port", "0=/dev/a"}, "--port wants N=DEVICE with N from 1 to 10, got \"0=/dev/a\""},
      {{"--port", "3.0=/dev/a"}, "--port wants N=DEVICE with N from 1 to 10, got \"3.0=/dev/a\""},
      {{"--port", " 3=/dev/a"}, "--port wants N=DEVICE with N from 1 to 10, got \" 3=/dev/a\""},
      {{"--port", "3="}, "--port wants N=DEVICE with N from 1 to 10, got \"3=\""},
      {{"--port"}, "--port needs a value"},
      {{"--simulate="}, "--simulate needs a value"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"stray"}, "unknown argument \"stray\""},
      // The batch modes' own rules.
      {{"measure"}, "one set-up file expected"},
      {{"measure", "a.kxs", "b.kxs", "--port", "1"}, "one set-up file expected"},
      {{"measure", "s.kxs"}, "--port DEVICE is required"},
      {{"measure", "s.kxs", "--port"}, "--port needs a value"},
      {{"measure", "s.kxs", "--port", ""}, "--port needs a value"},
      {{"measure", "s.kxs", "--port", "1", "--no-text=yes"}, "--no-text takes no value"},
      {{"measure", "s.kxs", "--port", "1", "--tsv"}, "unknown option \"--tsv\""},
      {{"measure", "s.kxs", "--port", "1", "-x"}, "unknown option \"-x\""},
      {{"measure", "s.kxs", "--port", "1", "--list", "l", "--param", "va"}, "unknown --param \"va\""},
      {{"measure", "s.kxs", "--port", "1", "--block", "b", "--param", "isstored"},
       "--param isstored: a batch run has no stored curves to write"},
      {{"quicktest"}, "quicktest wants triode or pentode"},
      {{"quicktest", "tetrode", "s.kxs", "--port", "1"},
       "quicktest wants triode or pentode, got \"tetrode\""},
      {{"quicktest", "triode", "s.kxs", "--port", "1", "--csv", "c.csv"}, "unknown option \"--csv\""},
      // The plot's size: two whole numbers of pixels, and only with a plot.
      {{"measure", "s.kxs", "--port", "1", "--plot-size", "900x600"}, "--plot-size needs --plot FILE"},
      {{"measure", "s.kxs", "--port", "1", "--plot", "p.png", "--plot-size", "900"},
       "--plot-size wants WIDTHxHEIGHT in pixels, each 100 to 10000, got \"900\""},
      {{"measure", "s.kxs", "--port", "1", "--plot", "p.png", "--plot-size", "90x600"},
       "--plot-size wants WIDTHxHEIGHT in pixels, each 100 to 10000, got \"90x600\""},
      {{"measure", "s.kxs", "--port", "1", "--plot", "p.png", "--plot-size", "900x60000"},
       "--plot-size wants WIDTHxHEIGHT in pixels, each 100 to 10000, got \"900x60000\""},
      {{"measure", "s.kxs", "--port", "1", "--plot", "p.png", "--plot-size", "900x-600"},
       "--plot-size wants WIDTHxHEIGHT in pixels, each 100 to 10000, got \"900x-600\""},
      {{"measure", "s.kxs", "--port", "1", "--plot", "p.png", "--plot-size", "9.5x600"},
       "--plot-size wants WIDTHxHEIGHT in pixels, each 100 to 10000, got \"9.5x600\""},
      {{"quicktest", "triode", "s.kxs", "--port", "1", "--plot-size", "900x600"},
       "unknown option \"--plot-size\""},
      {{"measure", "s.kxs", "--port", "1", "--quiet=yes"}, "--quiet takes no value"},
  };
  // The same helper checks the model refusals further down, so both tables share the Refusal type.
  ExpectRefusals(cases);
}

TEST(CommandLine, UnknownSimulatedTubeIsNamedWithTheKnownOnes) {
  // The batch's port and the window's option alike.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"measure", "s.kxs", "--port", "sim:6V6"},
        std::vector<std::string>{"--simulate=6V6"}}) {
    // The last word differs between the two command lines and so tells which one failed.
    SCOPED_TRACE(args.back());
    const CommandLine cl = ParseCommandLine(args);
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // this way. The rest is a list of tubes that may grow without breaking the test.
    EXPECT_EQ(cl.error.rfind("unknown simulated tube \"6V6\" (known: ", 0), 0u) << cl.error;
    // One known tube stands for the list, to show that it is not empty.
    EXPECT_NE(cl.error.find("12AX7"), std::string::npos) << cl.error;
  }
}

// The colon promises a name, so sim: is an error and does not fall back to the default tube as
// plain sim does.
TEST(CommandLine, SimulatorPortWithoutATubeIsRefused) {
  const CommandLine cl = ParseCommandLine({"quicktest", "triode", "s.kxs", "--port", "sim:"});
  EXPECT_EQ(cl.error.rfind("sim: names no tube: give sim, or sim:TUBE with one of 12AX7", 0), 0u) << cl.error;
}

}  // namespace
}  // namespace kx::batch

namespace kx::batch {
namespace {

// A fit can be asked for in two ways: the model mode reads its data from files, and measure with
// --model fits what it has measured. The options of the fit land in a structure of their own,
// inside ModelArgs for the one and as an optional member of MeasureArgs for the other.
TEST(CommandLine, ModelReadsItsKindDataAndOptions) {
  // The kind follows the mode word directly; the data file may stand between options, as here
  // after the value of --name.
  const CommandLine cl = ParseCommandLine(
      {"model", "pentode", "--name", "EL34", "el34.csv", "--spice", "m.lib", "--json=m.json"});
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.mode, Mode::model);
  const auto& a = std::get<ModelArgs>(cl.args);
  EXPECT_EQ(a.fit.law, tubelaw::Law::Pentode);
  EXPECT_EQ(a.dataFiles, (std::vector<std::string>{"el34.csv"}));
  EXPECT_EQ(a.fit.spice, "m.lib");
  EXPECT_EQ(a.fit.json, "m.json");
  EXPECT_EQ(a.fit.name, "EL34");
  // Relative weighting and no comparison are the defaults when --weight and --compare are left
  // out.
  EXPECT_EQ(a.fit.weighting, model::Weighting::Relative);
  EXPECT_FALSE(a.fit.compare);
  // Several families of one tube, a law with grid current, a weighting.
  const CommandLine two =
      ParseCommandLine({"model", "dempwolf", "a.csv", "--weight", "robust", "b.csv", "--compare"});
  ASSERT_EQ(two.error, "");
  // Words that belong to no option are collected as data files in the order given, even with
  // --weight robust between them. Here that yields a.csv and b.csv, and robust is not taken for a
  // file.
  const auto& b = std::get<ModelArgs>(two.args);
  EXPECT_EQ(b.fit.law, tubelaw::Law::Dempwolf);
  EXPECT_EQ(b.dataFiles, (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(b.fit.weighting, model::Weighting::Robust);
  EXPECT_TRUE(b.fit.compare);
  EXPECT_TRUE(ParseCommandLine({"model", "--help"}).help);

  const CommandLine m =
      ParseCommandLine({"measure", "s.kxs", "--port", "sim", "--model", "triode", "--json", "j"});
  ASSERT_EQ(m.error, "");
  const auto& measured = std::get<MeasureArgs>(m.args);
  // Must stop the test here if it fails, since the next lines reach into the optional.
  ASSERT_TRUE(measured.model.has_value());
  EXPECT_EQ(measured.model->law, tubelaw::Law::Triode);
  EXPECT_EQ(measured.model->json, "j");
  // An empty optional is how a measurement says that no fit is wanted; there is no separate flag.
  EXPECT_FALSE(std::get<MeasureArgs>(ParseCommandLine({"measure", "s.kxs", "--port", "sim"}).args).model)
      << "no model unless asked";
}

// The kinds are the same four for the model mode and for --model, but the refusal begins with the
// word that was used. An option of one mode stays unknown in another: --name is refused by measure
// even with --model, and --model by quicktest.
TEST(CommandLine, ModelRefusals) {
  // --json in a measurement depends on --model, so giving it alone is refused by naming what it
  // needs, not as an unknown option.
  const Refusal cases[] = {
      {{"model"}, "model wants triode, pentode, triode-grid or dempwolf"},
      {{"model", "tetrode", "d.csv"},
       "model wants triode, pentode, triode-grid or dempwolf, got \"tetrode\""},
      {{"model", "triode"}, "a data file expected"},
      {{"model", "dempwolf", "a.csv", "--weight", "square"},
       "--weight wants relative, absolute or robust, got \"square\""},
      {{"model", "triode", "a.csv", "--spice"}, "--spice needs a value"},
      {{"model", "triode", "a.csv", "--name", "x", "--name", "y"}, "--name is given twice"},
      {{"model", "triode", "a.csv", "--tsv"}, "unknown option \"--tsv\""},
      {{"measure", "s.kxs", "--port", "sim", "--model", "diode"},
       "--model wants triode, pentode, triode-grid or dempwolf, got \"diode\""},
      {{"measure", "s.kxs", "--port", "sim", "--json", "j"}, "--json saves a fitted model: it needs --model"},
      {{"measure", "s.kxs", "--port", "sim", "--model", "triode", "--name", "x"},
       "unknown option \"--name\""},
      {{"quicktest", "triode", "q.kxs", "--port", "sim", "--model", "triode"}, "unknown option \"--model\""},
  };
  ExpectRefusals(cases);
}

}  // namespace
}  // namespace kx::batch
