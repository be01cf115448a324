// Set-up files (*.kxs): the whole prepared set-up in a line-oriented text
// file. Every line carries one number and a comment; decimals are stored
// multiplied by 1000. A reader relies on the position of every line, so the
// layout below never changes: spare lines are written as placeholders and the
// continuation marker tells the older, shorter layout from the current one.
#include "setup/SetupFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "graph/GraphSettings.h"
#include "setup/MeasTypes.h"
#include "setup/SetupLimits.h"

namespace kx {

namespace {

constexpr int kPinEntries = 21;
constexpr int kShownPins = 13;
constexpr int kPinFunctionCount = 15;
constexpr int kSpareCount = 20;
constexpr int kQuickTestValues = 15;

// Comments of the quick-test lines, in file order after the type line.
constexpr std::array<const char*, kQuickTestValues> kQuickTestComments = {
    "Quick Test: triode anode voltage setpoint (*1000)",
    "Quick Test: triode anode voltage step in procenten (*1000)",
    "Quick Test: triode screen voltage setpoint (*1000)",
    "Quick Test: triode screen voltage step in procenten (*1000)",
    "Quick Test: triode grid voltage setpoint (*1000)",
    "Quick Test: triode grid voltage step in procenten (*1000)",
    "Quick Test: triode nominal anode1 current (*1000)",
    "Quick Test: triode nominal anode2 current (*1000)",
    "Quick Test: pentode anode voltage setpoint (*1000)",
    "Quick Test: pentode anode voltage step in procenten (*1000)",
    "Quick Test: pentode screen voltage setpoint (*1000)",
    "Quick Test: pentode screen voltage step in procenten (*1000)",
    "Quick Test: pentode grid voltage setpoint (*1000)",
    "Quick Test: pentode grid voltage step in procenten (*1000)",
    "Quick Test: pentode nominal anode1 current (*1000)",
};

// The quick-test set points in file order (State is AppState or const AppState).
template <typename State>
auto QuickTestFields(State& s) {
  return std::array{&s.dblQTTVa1,    &s.dblQTTVa1Proc, &s.dblQTTVa2,    &s.dblQTTVa2Proc, &s.dblQTTVg,
                    &s.dblQTTVgProc, &s.dblQTTIa1Nom,  &s.dblQTTIa2Nom, &s.dblQTPVa,      &s.dblQTPVaProc,
                    &s.dblQTPVs,     &s.dblQTPVsProc,  &s.dblQTPVg,     &s.dblQTPVgProc,  &s.dblQTPIaNom};
}

// ---------------------------------------------------------------------------
// Writing

class SetupWriter {
 public:
  void plain(std::int64_t value, const std::string& comment) {
    out_ += FilePrintForm(value) + comment + "\r\n";
  }
  void indexed(std::int64_t value, const std::string& comment, std::int64_t index) {
    TextLine line;
    line.add(FilePrintForm(value) + comment).nextZone().add(FilePrintForm(index));
    out_ += line.str() + "\r\n";
  }
  // A decimal stored multiplied by 1000; false when it does not fit.
  bool times1000(double value, const std::string& comment) {
    const auto v = ToInt32(value * 1000.0);
    if (!v) return fail(comment);
    plain(*v, comment);
    return true;
  }
  bool indexedTimes1000(double value, const std::string& comment, std::int64_t index) {
    const auto v = ToInt32(value * 1000.0);
    if (!v) return fail(comment);
    indexed(*v, comment, index);
    return true;
  }
  void title(const std::string& text) {
    // A line break inside the title would shift every later line.
    std::string t = text;
    for (char& c : t)
      if (c == '\r' || c == '\n') c = ' ';
    out_ += t + "\r\n";
  }
  const std::string& text() const { return out_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& comment) {
    if (error_.empty()) {
      std::string name = comment;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      error_ = "the value of \"" + name + "\" is too large to be stored";
    }
    return false;
  }
  std::string out_;
  std::string error_;
};

// A field's text as a number: text that is no number counts as 0, as it does
// for the overlays and the fit that read these fields.
double FieldNumber(const std::string& text) { return ParseNumber(text, true).value_or(0.0); }

// Builds the file's text from the state; empty with a reason when a value
// cannot be stored.
std::optional<std::string> ComposeSetupText(const AppState& s, std::string& error) {
  SetupWriter w;
  bool ok = true;
  ok &= w.times1000(s.dblExtVheat, "external heater voltage (*1000)");
  w.plain(s.chkExtVheat ? 1 : 0, "external heater flag");
  for (int i = 3; i <= 10; ++i) w.plain(0, "system variable " + std::to_string(i));
  w.plain(s.intMeasType, "measurement type");
  ok &= w.times1000(s.dblVar1Start, "Variable 1 Start (*1000)");
  ok &= w.times1000(s.dblVar1Stop, "Variable 1 Stop (*1000)");
  w.plain(s.intVar1Nintv, "Variable 1 number of intervals");
  w.plain(s.chkMeasLog ? 1 : 0, "Variable 1 log/lin");
  ok &= w.times1000(s.dblConst1, "Constant 1 (*1000)");
  ok &= w.times1000(s.dblConst2, "Constant 2 (*1000)");
  ok &= w.times1000(s.dblDelay, "Delay (*1000)");
  // The count line tells the reader how many stepping lines follow, so it
  // never claims more than the array holds.
  const int count = SteppingCount(s);
  w.plain(count, "number of stepping variables");
  for (int k = 1; k <= count; ++k) ok &= w.indexedTimes1000(s.dblVar2[k - 1], "stepping variable:  ", k);
  w.plain(s.cboIaRange, "Ia Range");
  w.plain(s.cboIsRange, "Is Range");
  w.plain(s.cboAverage, "no. Averagings");
  w.plain(s.cboCompliance, "Compliance");
  for (int i = 1; i <= 5; ++i) w.plain(0, "spare measurement variable " + std::to_string(i));
  w.plain(s.cboY1Var, "Y1 axis variable");
  w.plain(s.cboY2Var, "Y2 axis variable");
  w.plain(s.cboY1Marker, "Y1 marker");
  w.plain(s.cboY2Marker, "Y2 marker");
  w.plain(s.cboY1Line, "Y1 line style");
  w.plain(s.cboY2Line, "Y2 line style");
  w.plain(s.cboXScale, "X axis scaling");
  w.plain(s.cboY1Scale, "Y1 axis scaling");
  w.plain(s.cboY2Scale, "Y2 axis scaling");
  ok &= w.times1000(s.dblXaxisMin, "Xmin (*1000)");
  ok &= w.times1000(s.dblY1axisMin, "Y1min (*1000)");
  ok &= w.times1000(s.dblY2axisMin, "Y2min (*1000)");
  ok &= w.times1000(s.dblXaxisMax, "Xmax (*1000)");
  ok &= w.times1000(s.dblY1axisMax, "Y1max (*1000)");
  ok &= w.times1000(s.dblY2axisMax, "Y2max (*1000)");
  w.plain(s.intXaxisTicks, "number of X-ticks");
  w.plain(s.intY1axisTicks, "number of Y1-ticks");
  w.plain(s.intY2axisTicks, "number of Y2-ticks");
  w.plain(ToInt16Clamped(FieldNumber(s.txtDegree)), "degree of polynom");
  ok &= w.times1000(FieldNumber(s.txtPmax), "Pmax ");
  ok &= w.times1000(FieldNumber(s.txtRload), "Rload ");
  w.plain(s.chkKeepPlot ? 1 : 0, "Keep Plot check box");
  w.plain(s.chkColor ? 1 : 0, "Color check box");
  w.plain(s.chkGrid ? 1 : 0, "Grid check box");
  w.plain(s.optTitleOff ? 1 : 0, "title off flag");
  w.plain(s.optTitleTop ? 1 : 0, "title top flag");
  w.plain(s.optTitleGraph ? 1 : 0, "title top flag");
  w.title(s.txtTitle);
  for (int i = 1; i <= 5; ++i) w.plain(0, "spare graph variable " + std::to_string(i));
  for (int i = 0; i < kPinEntries; ++i) w.indexed(s.intPins[i], "pinning position ", i);
  for (int k = 1; k <= kSpareCount; ++k) w.indexed(k, "spare variable ", k);
  w.plain(0, " 0 means this is not yet the end of file");
  w.plain(s.intQTtype, "Quick Test: triode of pentode flag");
  const auto qt = QuickTestFields(s);
  for (int i = 0; i < kQuickTestValues; ++i) ok &= w.times1000(*qt[i], kQuickTestComments[i]);
  for (int k = 1; k <= kSpareCount; ++k) w.indexed(k, "spare variable ", k);
  w.plain(-1, " -1 means this is the end of file");
  if (!ok) {
    error = w.error();
    return std::nullopt;
  }
  return w.text();
}

// ---------------------------------------------------------------------------
// Reading: the whole file is read and checked into this record first, and
// only a file that follows the layout is applied.

struct SetupRecord {
  std::int32_t extVheat = 0;
  bool extVheatFlag = false;
  std::int16_t measType = 0;
  std::int32_t var1Start = 0, var1Stop = 0;
  std::int16_t var1Nintv = 0;
  bool measLog = false;
  std::int32_t const1 = 0, const2 = 0, delay = 0;
  std::vector<std::int32_t> var2;
  std::int16_t iaRange = 0, isRange = 0, average = 0, compliance = 0;
  std::int16_t y1Var = 0, y2Var = 0, y1Marker = 0, y2Marker = 0, y1Line = 0, y2Line = 0;
  std::int16_t xScale = 0, y1Scale = 0, y2Scale = 0;
  std::int32_t xMin = 0, y1Min = 0, y2Min = 0, xMax = 0, y1Max = 0, y2Max = 0;
  std::int16_t xTicks = 0, y1Ticks = 0, y2Ticks = 0;
  std::int16_t degree = 0;
  std::int32_t pmax = 0, rload = 0;
  bool keepPlot = false, color = false, grid = false;
  std::int32_t titleOff = 0, titleTop = 0, titleGraph = 0;
  std::string title;
  std::array<std::int16_t, kPinEntries> pins{};
  bool hasQuickTest = false;
  std::int16_t qtType = 0;
  std::array<std::int32_t, kQuickTestValues> qt{};
};

class SetupReader {
 public:
  explicit SetupReader(const std::vector<std::string>& lines) : lines_(lines) {}

  bool failed() const { return !problem_.empty(); }
  // "line N: what is wrong" for the first bad line.
  std::string problem() const { return "Line " + std::to_string(badLine_) + ": " + problem_; }

  // The next line's number, or empty (with the problem noted) when the file
  // ends or the line does not start with a whole number.
  std::optional<std::int64_t> next(const std::string& what) {
    if (failed()) return std::nullopt;
    if (pos_ >= lines_.size()) {
      line_ = lines_.size() + 1;
      fail("the file ends before the line of \"" + what + "\"");
      return std::nullopt;
    }
    const std::string& line = lines_[pos_++];
    line_ = pos_;
    const auto v = LeadingInteger(line);
    if (!v) {
      fail(StartsWithDigits(line) ? "the number of \"" + what + "\" is too large"
                                  : "the line of \"" + what + "\" does not start with a whole number");
      return std::nullopt;
    }
    return v;
  }

  bool i32(std::int32_t& out, const std::string& what) {
    const auto v = next(what);
    if (!v) return false;
    if (*v < INT32_MIN || *v > INT32_MAX)
      return fail("the number of \"" + what + "\" does not fit in 32 bits");
    out = static_cast<std::int32_t>(*v);
    return true;
  }

  bool i16(std::int16_t& out, const std::string& what) {
    const auto v = next(what);
    if (!v) return false;
    if (*v < INT16_MIN || *v > INT16_MAX)
      return fail("the number of \"" + what + "\" does not fit in 16 bits");
    out = static_cast<std::int16_t>(*v);
    return true;
  }

  // A list index: one of the list's entries. The main window's lists always
  // hold a selection; a pin may also hold -1, nothing chosen.
  bool listIndex(std::int16_t& out, const std::string& what, int entries, bool noneAllowed = false) {
    if (!i16(out, what)) return false;
    if (out < (noneAllowed ? -1 : 0) || out >= entries)
      return fail("\"" + what + "\" is " + std::to_string(out) + ", outside its list (0 to " +
                  std::to_string(entries - 1) + ")");
    return true;
  }

  bool checkBox(bool& out, const std::string& what) {
    std::int16_t v = 0;
    if (!i16(v, what)) return false;
    if (v != 0 && v != 1) return fail("\"" + what + "\" is " + std::to_string(v) + ", not 0 or 1");
    out = v == 1;
    return true;
  }

  bool ignored(const std::string& what) {
    std::int32_t unused = 0;
    return i32(unused, what);
  }

  bool titleLine(std::string& out) {
    if (failed()) return false;
    if (pos_ >= lines_.size()) {
      line_ = lines_.size() + 1;
      return fail("the file ends before the title line");
    }
    out = lines_[pos_++];
    line_ = pos_;
    return true;
  }

  // After the last line of the layout only blank lines may follow.
  bool nothingMore() {
    if (failed()) return false;
    for (std::size_t i = pos_; i < lines_.size(); ++i)
      if (lines_[i].find_first_not_of(" \t") != std::string::npos) {
        line_ = i + 1;
        return fail("more lines follow the end-of-file marker");
      }
    return true;
  }

  // Notes a problem with the line read last (the first problem counts).
  bool fail(const std::string& what) {
    if (problem_.empty()) {
      problem_ = what;
      badLine_ = line_;
    }
    return false;
  }

 private:
  // A whole number that LeadingInteger could not hold.
  static bool StartsWithDigits(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return i > start && (i == line.size() || line[i] == ' ' || line[i] == ',' || line[i] == '\t');
  }

  const std::vector<std::string>& lines_;
  std::size_t pos_ = 0;   // lines consumed
  std::size_t line_ = 0;  // number of the line read last (1-based)
  std::size_t badLine_ = 0;
  std::string problem_;
};

// Where the layout puts its markers for m stepping values (1-based line
// numbers): the continuation marker C84 and the end-of-file marker C121.
constexpr std::size_t kCountLine = 19;
std::size_t ContinuationLine(std::size_t m) { return kCountLine + m + 84; }
std::size_t EndOfFileLine(std::size_t m) { return kCountLine + m + 121; }

// The index written at the end of an indexed line, if the line ends in one.
std::optional<std::int64_t> TrailingIndex(const std::string& line) {
  const std::size_t end = line.find_last_not_of(" \t");
  if (end == std::string::npos) return std::nullopt;
  const std::size_t blank = line.find_last_of(" \t", end);
  // The value alone, with or without blanks before it, is no indexed line.
  if (blank == std::string::npos || line.find_first_not_of(" \t") > blank) return std::nullopt;
  return LeadingInteger(std::string_view(line).substr(blank + 1, end - blank));
}

// Whether the file's lines end where the layout for m stepping values ends:
// at the continuation marker holding -1 (the older layout), or with the
// end-of-file marker as the last line that is not blank.
bool LayoutEndsAt(const std::vector<std::string>& lines, std::size_t m) {
  const auto holdsEnd = [&lines](std::size_t line) {
    return line <= lines.size() && LeadingInteger(lines[line - 1]) == -1;
  };
  if (holdsEnd(ContinuationLine(m))) return true;
  std::size_t used = lines.size();
  while (used > 0 && lines[used - 1].find_first_not_of(" \t") == std::string::npos) --used;
  return used == EndOfFileLine(m) && holdsEnd(used);
}

// A count that disagrees with the stepping lines after it would shift every
// later line; it is the count's line that is wrong when the stepping lines
// (the indexed lines after it) make up a file of the right length and the
// count does not.
void CheckSteppingCount(const std::vector<std::string>& lines, int count, SetupReader& rd) {
  const auto m = static_cast<std::size_t>(count);
  if (LayoutEndsAt(lines, m)) return;
  std::size_t run = 0;
  while (run <= static_cast<std::size_t>(kMaxSteppingValues) && kCountLine + run < lines.size() &&
         TrailingIndex(lines[kCountLine + run]))
    ++run;
  if (run != m && run >= 1 && run <= static_cast<std::size_t>(kMaxSteppingValues) && LayoutEndsAt(lines, run))
    rd.fail("the number of stepping variables is " + std::to_string(count) + ", but " + std::to_string(run) +
            " stepping value" + (run == 1 ? " follows" : "s follow"));
}

// Reads and checks the whole text. On failure returns empty and describes the
// first bad line in `problem`.
std::optional<SetupRecord> ParseSetupText(const std::string& text, std::string& problem) {
  // A text editor may put a byte-order mark before the first line.
  const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
  const std::vector<std::string> lines = SplitLines(bom ? text.substr(3) : text);
  SetupReader rd(lines);
  SetupRecord r;
  rd.i32(r.extVheat, "external heater voltage (*1000)");
  rd.checkBox(r.extVheatFlag, "external heater flag");
  for (int i = 3; i <= 10; ++i) rd.ignored("system variable " + std::to_string(i));
  if (rd.i16(r.measType, "measurement type") && (r.measType < 0 || r.measType > 9))
    rd.fail("the measurement type is " + std::to_string(r.measType) + ", not one of 0 to 9");
  rd.i32(r.var1Start, "Variable 1 Start (*1000)");
  rd.i32(r.var1Stop, "Variable 1 Stop (*1000)");
  rd.i16(r.var1Nintv, "Variable 1 number of intervals");
  rd.checkBox(r.measLog, "Variable 1 log/lin");
  rd.i32(r.const1, "Constant 1 (*1000)");
  rd.i32(r.const2, "Constant 2 (*1000)");
  rd.i32(r.delay, "Delay (*1000)");
  std::int16_t count = 0;
  // The count says how many stepping lines follow: at least one (a sweep
  // without a curve measures nothing), never more than the program holds.
  if (rd.i16(count, "number of stepping variables") && (count < 1 || count > kMaxSteppingValues))
    rd.fail("the number of stepping variables is " + std::to_string(count) + ", not one of 1 to " +
            std::to_string(kMaxSteppingValues));
  if (!rd.failed()) CheckSteppingCount(lines, count, rd);
  if (!rd.failed()) {
    r.var2.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < r.var2.size(); ++k)
      rd.i32(r.var2[k], "stepping variable " + std::to_string(k + 1));
  }
  rd.listIndex(r.iaRange, "Ia Range", 9);
  rd.listIndex(r.isRange, "Is Range", 9);
  rd.listIndex(r.average, "no. Averagings", 7);
  rd.listIndex(r.compliance, "Compliance", 9);
  for (int i = 1; i <= 5; ++i) rd.ignored("spare measurement variable " + std::to_string(i));
  rd.listIndex(r.y1Var, "Y1 axis variable", 8);
  rd.listIndex(r.y2Var, "Y2 axis variable", 8);
  rd.listIndex(r.y1Marker, "Y1 marker", 5);
  rd.listIndex(r.y2Marker, "Y2 marker", 5);
  rd.listIndex(r.y1Line, "Y1 line style", 5);
  rd.listIndex(r.y2Line, "Y2 line style", 5);
  rd.listIndex(r.xScale, "X axis scaling", 2);
  rd.listIndex(r.y1Scale, "Y1 axis scaling", 3);
  rd.listIndex(r.y2Scale, "Y2 axis scaling", 4);
  rd.i32(r.xMin, "Xmin (*1000)");
  rd.i32(r.y1Min, "Y1min (*1000)");
  rd.i32(r.y2Min, "Y2min (*1000)");
  rd.i32(r.xMax, "Xmax (*1000)");
  rd.i32(r.y1Max, "Y1max (*1000)");
  rd.i32(r.y2Max, "Y2max (*1000)");
  rd.i16(r.xTicks, "number of X-ticks");
  rd.i16(r.y1Ticks, "number of Y1-ticks");
  rd.i16(r.y2Ticks, "number of Y2-ticks");
  rd.i16(r.degree, "degree of polynom");
  rd.i32(r.pmax, "Pmax");
  rd.i32(r.rload, "Rload");
  rd.checkBox(r.keepPlot, "Keep Plot check box");
  rd.checkBox(r.color, "Color check box");
  rd.checkBox(r.grid, "Grid check box");
  rd.i32(r.titleOff, "title off flag");
  rd.i32(r.titleTop, "title top flag");
  rd.i32(r.titleGraph, "title top flag");
  rd.titleLine(r.title);
  for (int i = 1; i <= 5; ++i) rd.ignored("spare graph variable " + std::to_string(i));
  for (int i = 0; i < kPinEntries; ++i) {
    const std::string what = "pinning position " + std::to_string(i);
    // The top cap and pins 1..12 hold a choice of the pin list; the entries
    // beyond are not shown and pass through as they are.
    if (i < kShownPins)
      rd.listIndex(r.pins[i], what, kPinFunctionCount, true);
    else
      rd.i16(r.pins[i], what);
  }
  for (int k = 1; k <= kSpareCount; ++k) rd.ignored("spare variable " + std::to_string(k));
  std::int32_t marker = 0;
  rd.i32(marker, "end-of-file marker");
  if (!rd.failed() && marker != -1) {
    r.hasQuickTest = true;
    rd.i16(r.qtType, "Quick Test: triode of pentode flag");
    for (int i = 0; i < kQuickTestValues; ++i) rd.i32(r.qt[i], kQuickTestComments[i]);
    for (int k = 1; k <= kSpareCount; ++k) rd.ignored("spare variable " + std::to_string(k));
    // A line lost or added anywhere before shows here at the latest.
    std::int32_t end = 0;
    if (rd.i32(end, "end-of-file marker") && end != -1)
      rd.fail("the end-of-file marker is " + std::to_string(end) + ", not -1");
    rd.nothingMore();
  }
  if (rd.failed()) {
    problem = rd.problem();
    return std::nullopt;
  }
  return r;
}

// A check box or option set from code reacts as a user's click would.
void SetGraphCheckBox(App& app, bool& box, bool value) {
  if (box == value) return;  // no change, no Click
  box = value;
  GraphControl_Click(app);
}

void SetGraphList(App& app, int& list, int index) {
  list = index;
  GraphControl_Click(app);
}

// Title position: the option is first deselected, then selected when its
// flag is 1; selecting one of the three deselects the others.
void SetTitleOption(App& app, bool AppState::*option, std::int32_t flag) {
  AppState& s = app.s;
  s.*option = false;
  if (flag != 1) return;
  s.optTitleOff = s.optTitleTop = s.optTitleGraph = false;
  s.*option = true;
  GraphControl_Click(app);
}

// The record's values that reach the instrument, for their limits.
SetupValues LimitValues(const SetupRecord& r) {
  SetupValues v{r.extVheat / 1000.0,
                r.extVheatFlag,
                r.measType,
                r.var1Start / 1000.0,
                r.var1Stop / 1000.0,
                r.var1Nintv,
                r.const1 / 1000.0,
                r.const2 / 1000.0,
                r.delay / 1000.0,
                {},
                {}};
  for (const auto x : r.var2) v.var2.push_back(x / 1000.0);
  if (r.hasQuickTest)
    for (const auto x : r.qt) v.quickTest.push_back(x / 1000.0);
  return v;
}

SetupRead ApplySetupRecord(App& app, const SetupRecord& r, std::string& problem) {
  AppState& s = app.s;
  // The voltage first, so that a change of the heater source below already
  // uses it as its limit.
  const double extVheatBefore = s.dblExtVheat;
  s.dblExtVheat = r.extVheat / 1000.0;
  if (r.extVheatFlag != s.chkExtVheat) {
    s.chkExtVheat = r.extVheatFlag;
    chkExtVheat_Click(app);  // may refuse and put the box back; loading goes on
    // ... unless the heater values exceed the supply that stays.
    if (const Status st = CheckSetupLimits(LimitValues(r), s.chkExtVheat);
        s.chkExtVheat != r.extVheatFlag && !st) {
      s.dblExtVheat = extVheatBefore;
      problem = st.error();
      return SetupRead::refused;
    }
  }
  // The type installs its defaults, ranges and axes and empties the current
  // measurement; the file's values then overwrite the set-up.
  s.cboMeasType = r.measType;
  s.intMeasType = r.measType;
  SelectMeas(app);
  s.dblVar1Start = r.var1Start / 1000.0;
  s.dblVar1Stop = r.var1Stop / 1000.0;
  s.intVar1Nintv = r.var1Nintv;
  s.chkMeasLog = r.measLog;
  s.dblConst1 = r.const1 / 1000.0;
  s.dblConst2 = r.const2 / 1000.0;
  s.dblDelay = r.delay / 1000.0;
  s.intVar2Count = static_cast<int16>(r.var2.size());
  for (std::size_t k = 0; k < r.var2.size(); ++k) s.dblVar2[k] = r.var2[k] / 1000.0;
  UpdateMeasFields(app);

  s.cboIaRange = r.iaRange;
  s.cboIsRange = r.isRange;
  s.cboAverage = r.average;
  s.cboCompliance = r.compliance;
  SetGraphList(app, s.cboY1Var, r.y1Var);
  SetGraphList(app, s.cboY2Var, r.y2Var);
  SetGraphList(app, s.cboY1Marker, r.y1Marker);
  SetGraphList(app, s.cboY2Marker, r.y2Marker);
  SetGraphList(app, s.cboY1Line, r.y1Line);
  SetGraphList(app, s.cboY2Line, r.y2Line);
  SetGraphList(app, s.cboXScale, r.xScale);
  SetGraphList(app, s.cboY1Scale, r.y1Scale);
  SetGraphList(app, s.cboY2Scale, r.y2Scale);
  s.dblXaxisMin = r.xMin / 1000.0;
  s.dblY1axisMin = r.y1Min / 1000.0;
  s.dblY2axisMin = r.y2Min / 1000.0;
  s.dblXaxisMax = r.xMax / 1000.0;
  s.dblY1axisMax = r.y1Max / 1000.0;
  s.dblY2axisMax = r.y2Max / 1000.0;
  s.intXaxisTicks = r.xTicks;
  s.intY1axisTicks = r.y1Ticks;
  s.intY2axisTicks = r.y2Ticks;
  s.txtDegree = std::to_string(r.degree);
  s.txtPmax = ShortForm(r.pmax / 1000.0);
  s.txtRload = ShortForm(r.rload / 1000.0);
  s.chkKeepPlot = r.keepPlot;  // read at every redraw; it has no Click
  SetGraphCheckBox(app, s.chkColor, r.color);
  SetGraphCheckBox(app, s.chkGrid, r.grid);
  SetTitleOption(app, &AppState::optTitleOff, r.titleOff);
  SetTitleOption(app, &AppState::optTitleTop, r.titleTop);
  SetTitleOption(app, &AppState::optTitleGraph, r.titleGraph);
  s.txtTitle = r.title;
  UpdateGraphFields(app);

  s.intPins = r.pins;

  if (!r.hasQuickTest) return SetupRead::loaded;  // the older layout ends at the marker
  s.intQTtype = r.qtType;
  const auto qt = QuickTestFields(s);
  for (int i = 0; i < kQuickTestValues; ++i) *qt[i] = r.qt[i] / 1000.0;
  return SetupRead::loadedWithQuickTest;
}

}  // namespace

void SaveSetupFile(App& app) {
  const std::string name = app.dlg.saveFileName(kSetupFilter);
  if (name.empty()) return;
  SaveSetupToPath(app, name);
}

bool SaveSetupToPath(App& app, const std::string& path) {
  std::string error;
  const auto text = ComposeSetupText(app.s, error);
  if (!text || !WriteFileAtomically(path, *text, error)) {
    app.dlg.warning("The set-up file \"" + path + "\" could not be saved: " + error);
    return false;
  }
  return true;
}

SetupRead ReadSetupFromPath(App& app, const std::string& path) {
  std::string error;
  const auto text = ReadWholeFile(path, error);
  if (!text) {
    app.dlg.warning("The set-up file \"" + path + "\" could not be read: " + error);
    return SetupRead::refused;
  }
  std::string problem;
  const SetupRead read = ApplySetupFileText(app, *text, problem);
  if (read == SetupRead::refused)
    app.dlg.warning("The set-up file \"" + path + "\" was not loaded. " + problem +
                    ". Nothing has been changed.");
  return read;
}

std::optional<std::string> SetupFileText(const AppState& s, std::string& error) {
  return ComposeSetupText(s, error);
}

SetupRead ApplySetupFileText(App& app, const std::string& text, std::string& problem) {
  const auto record = ParseSetupText(text, problem);
  if (!record) return SetupRead::refused;
  if (const Status st = CheckSetupLimits(LimitValues(*record)); !st) {
    problem = st.error();
    return SetupRead::refused;
  }
  return ApplySetupRecord(app, *record, problem);
}

std::optional<SetupStepping> SteppingOfSetupText(const std::string& text, std::string& problem) {
  const auto record = ParseSetupText(text, problem);
  if (!record) return std::nullopt;
  SetupStepping st{SteppingNameOfType(record->measType), {}};
  for (const auto v : record->var2) st.values.push_back(v / 1000.0);
  return st;
}

}  // namespace kx
