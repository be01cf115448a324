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
// The layout: every line of the file, described once, for the writer and the
// reader. The file's numbers are held in a SetupRecord; a decimal stored
// times 1000 is held in volts (or the field's unit), as the state holds it.

struct SetupRecord {
  double extVheat = 0;
  std::int64_t extVheatFlag = 0;
  std::int64_t measType = 0;
  double var1Start = 0, var1Stop = 0;
  std::int64_t var1Nintv = 0;
  std::int64_t measLog = 0;
  double const1 = 0, const2 = 0, delay = 0;
  std::int64_t steppingCount = 0;
  std::vector<double> var2;
  std::int64_t iaRange = 0, isRange = 0, average = 0, compliance = 0;
  std::int64_t y1Var = 0, y2Var = 0, y1Marker = 0, y2Marker = 0, y1Line = 0, y2Line = 0;
  std::int64_t xScale = 0, y1Scale = 0, y2Scale = 0;
  double xMin = 0, y1Min = 0, y2Min = 0, xMax = 0, y1Max = 0, y2Max = 0;
  std::int64_t xTicks = 0, y1Ticks = 0, y2Ticks = 0;
  std::int64_t degree = 0;
  double pmax = 0, rload = 0;
  std::int64_t keepPlot = 0, color = 0, grid = 0;
  std::int64_t titleOff = 0, titleTop = 0, titleGraph = 0;
  std::string title;
  std::vector<std::int64_t> pins = std::vector<std::int64_t>(kPinEntries);
  std::int64_t marker = 0;  // the continuation marker: -1 ends the older layout here
  std::int64_t qtType = 0;
  std::vector<double> qt = std::vector<double>(kQuickTestValues);
  std::int64_t end = -1;
  bool hasQuickTest = false;  // the file has the quick-test part after the marker
};

// What a line holds, and what the reader accepts there.
enum class Holds {
  Thousandths,  // a decimal times 1000, 32 bits
  Whole32,      // a whole number of 32 bits
  Whole16,      // a whole number of 16 bits
  CheckBox,     // 0 or 1
  ListChoice,   // an entry of a list of `entries` (-1 too when `noneAllowed`)
  Title,        // the title's text, the whole line
  Placeholder,  // spare: written as `fixed`, read and not kept
};

// Where a line's value lives in the record: one member, or entry `index` of
// a list member.
struct Slot {
  double SetupRecord::*decimal = nullptr;
  std::int64_t SetupRecord::*whole = nullptr;
  std::vector<double> SetupRecord::*decimals = nullptr;
  std::vector<std::int64_t> SetupRecord::*wholes = nullptr;
  std::string SetupRecord::*text = nullptr;
};

struct Line {
  std::string comment;  // written after the number
  std::string name;     // the line in the reader's messages
  Holds holds = Holds::Whole32;
  Slot slot{};
  int shownIndex = -1;    // written after the comment, one zone on (-1: none)
  std::size_t entry = 0;  // a list member's entry
  int entries = 0;        // ListChoice: the list's length
  bool noneAllowed = false;
  std::int64_t fixed = 0;  // Placeholder: the value written
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Line Decimal(const std::string& comment, double SetupRecord::*member) {
  return {comment, Trimmed(comment), Holds::Thousandths, {.decimal = member}};
}
Line Whole(const std::string& comment, std::int64_t SetupRecord::*member, Holds holds = Holds::Whole16) {
  return {comment, Trimmed(comment), holds, {.whole = member}};
}
Line Box(const std::string& comment, std::int64_t SetupRecord::*member) {
  return Whole(comment, member, Holds::CheckBox);
}
Line Choice(const std::string& comment, std::int64_t SetupRecord::*member, int entries) {
  Line l = Whole(comment, member, Holds::ListChoice);
  l.entries = entries;
  return l;
}
Line Spare(const std::string& comment, std::int64_t value = 0, int shownIndex = -1) {
  Line l{comment, Trimmed(comment), Holds::Placeholder};
  l.fixed = value;
  l.shownIndex = shownIndex;
  return l;
}
// The continuation and the end-of-file marker: -1 ends the file.
Line Marker(const std::string& comment, std::int64_t SetupRecord::*member) {
  Line l = Whole(comment, member, Holds::Whole32);
  l.name = "end-of-file marker";
  return l;
}
// The spare lines numbered 1..count, each holding its number.
void NumberedSpares(std::vector<Line>& lines, const std::string& comment, int count, bool indexed) {
  for (int k = 1; k <= count; ++k) {
    if (indexed) {
      Line l = Spare(comment, k, k);
      l.name = comment + std::to_string(k);
      lines.push_back(l);
    } else {
      lines.push_back(Spare(comment + std::to_string(k)));
    }
  }
}

// From the first line to the count of stepping values.
std::vector<Line> HeadLines() {
  std::vector<Line> l;
  l.push_back(Decimal("external heater voltage (*1000)", &SetupRecord::extVheat));
  l.push_back(Box("external heater flag", &SetupRecord::extVheatFlag));
  for (int i = 3; i <= 10; ++i) l.push_back(Spare("system variable " + std::to_string(i)));
  l.push_back(Whole("measurement type", &SetupRecord::measType));
  l.push_back(Decimal("Variable 1 Start (*1000)", &SetupRecord::var1Start));
  l.push_back(Decimal("Variable 1 Stop (*1000)", &SetupRecord::var1Stop));
  l.push_back(Whole("Variable 1 number of intervals", &SetupRecord::var1Nintv));
  l.push_back(Box("Variable 1 log/lin", &SetupRecord::measLog));
  l.push_back(Decimal("Constant 1 (*1000)", &SetupRecord::const1));
  l.push_back(Decimal("Constant 2 (*1000)", &SetupRecord::const2));
  l.push_back(Decimal("Delay (*1000)", &SetupRecord::delay));
  l.push_back(Whole("number of stepping variables", &SetupRecord::steppingCount));
  return l;
}

// The stepping values, `count` of them, each with its number.
std::vector<Line> SteppingLines(std::size_t count) {
  std::vector<Line> l;
  for (std::size_t k = 1; k <= count; ++k) {
    Line v{"stepping variable:  ",
           "stepping variable " + std::to_string(k),
           Holds::Thousandths,
           {.decimals = &SetupRecord::var2}};
    v.shownIndex = static_cast<int>(k);
    v.entry = k - 1;
    l.push_back(v);
  }
  return l;
}

// From the current ranges to the continuation marker.
std::vector<Line> MiddleLines() {
  std::vector<Line> l;
  l.push_back(Choice("Ia Range", &SetupRecord::iaRange, 9));
  l.push_back(Choice("Is Range", &SetupRecord::isRange, 9));
  l.push_back(Choice("no. Averagings", &SetupRecord::average, 7));
  l.push_back(Choice("Compliance", &SetupRecord::compliance, 9));
  NumberedSpares(l, "spare measurement variable ", 5, false);
  l.push_back(Choice("Y1 axis variable", &SetupRecord::y1Var, 8));
  l.push_back(Choice("Y2 axis variable", &SetupRecord::y2Var, 8));
  l.push_back(Choice("Y1 marker", &SetupRecord::y1Marker, 5));
  l.push_back(Choice("Y2 marker", &SetupRecord::y2Marker, 5));
  l.push_back(Choice("Y1 line style", &SetupRecord::y1Line, 5));
  l.push_back(Choice("Y2 line style", &SetupRecord::y2Line, 5));
  l.push_back(Choice("X axis scaling", &SetupRecord::xScale, 2));
  l.push_back(Choice("Y1 axis scaling", &SetupRecord::y1Scale, 3));
  l.push_back(Choice("Y2 axis scaling", &SetupRecord::y2Scale, 4));
  l.push_back(Decimal("Xmin (*1000)", &SetupRecord::xMin));
  l.push_back(Decimal("Y1min (*1000)", &SetupRecord::y1Min));
  l.push_back(Decimal("Y2min (*1000)", &SetupRecord::y2Min));
  l.push_back(Decimal("Xmax (*1000)", &SetupRecord::xMax));
  l.push_back(Decimal("Y1max (*1000)", &SetupRecord::y1Max));
  l.push_back(Decimal("Y2max (*1000)", &SetupRecord::y2Max));
  l.push_back(Whole("number of X-ticks", &SetupRecord::xTicks));
  l.push_back(Whole("number of Y1-ticks", &SetupRecord::y1Ticks));
  l.push_back(Whole("number of Y2-ticks", &SetupRecord::y2Ticks));
  l.push_back(Whole("degree of polynom", &SetupRecord::degree));
  l.push_back(Decimal("Pmax ", &SetupRecord::pmax));
  l.push_back(Decimal("Rload ", &SetupRecord::rload));
  l.push_back(Box("Keep Plot check box", &SetupRecord::keepPlot));
  l.push_back(Box("Color check box", &SetupRecord::color));
  l.push_back(Box("Grid check box", &SetupRecord::grid));
  l.push_back(Whole("title off flag", &SetupRecord::titleOff, Holds::Whole32));
  l.push_back(Whole("title top flag", &SetupRecord::titleTop, Holds::Whole32));
  l.push_back(Whole("title top flag", &SetupRecord::titleGraph, Holds::Whole32));
  l.push_back({"", "title line", Holds::Title, {.text = &SetupRecord::title}});
  NumberedSpares(l, "spare graph variable ", 5, false);
  for (int i = 0; i < kPinEntries; ++i) {
    // The top cap and pins 1..12 hold a choice of the pin list; the entries
    // beyond are not shown and pass through as they are.
    Line pin{"pinning position ",
             "pinning position " + std::to_string(i),
             i < kShownPins ? Holds::ListChoice : Holds::Whole16,
             {.wholes = &SetupRecord::pins}};
    pin.shownIndex = i;
    pin.entry = static_cast<std::size_t>(i);
    pin.entries = kPinFunctionCount;
    pin.noneAllowed = true;
    l.push_back(pin);
  }
  NumberedSpares(l, "spare variable ", kSpareCount, true);
  l.push_back(Marker(" 0 means this is not yet the end of file", &SetupRecord::marker));
  return l;
}

// The quick-test set points, after the continuation marker, to the end.
std::vector<Line> QuickTestLines() {
  std::vector<Line> l;
  l.push_back(Whole("Quick Test: triode of pentode flag", &SetupRecord::qtType));
  for (std::size_t i = 0; i < kQuickTestComments.size(); ++i) {
    Line v{kQuickTestComments[i], kQuickTestComments[i], Holds::Thousandths, {.decimals = &SetupRecord::qt}};
    v.entry = i;
    l.push_back(v);
  }
  NumberedSpares(l, "spare variable ", kSpareCount, true);
  l.push_back(Marker(" -1 means this is the end of file", &SetupRecord::end));
  return l;
}

// Where the markers stand for m stepping values (1-based line numbers).
std::size_t CountLine() { return HeadLines().size(); }
std::size_t ContinuationLine(std::size_t m) { return CountLine() + m + MiddleLines().size(); }
std::size_t EndOfFileLine(std::size_t m) { return ContinuationLine(m) + QuickTestLines().size(); }

// ---------------------------------------------------------------------------
// Writing

// A field's text as a number: text that is no number counts as 0, as it does
// for the overlays and the fit that read these fields.
double FieldNumber(const std::string& text) { return ParseNumber(text, true).value_or(0.0); }

SetupRecord RecordOf(const AppState& s) {
  SetupRecord r;
  r.extVheat = s.dblExtVheat;
  r.extVheatFlag = s.chkExtVheat ? 1 : 0;
  r.measType = s.intMeasType;
  r.var1Start = s.dblVar1Start;
  r.var1Stop = s.dblVar1Stop;
  r.var1Nintv = s.intVar1Nintv;
  r.measLog = s.chkMeasLog ? 1 : 0;
  r.const1 = s.dblConst1;
  r.const2 = s.dblConst2;
  r.delay = s.dblDelay;
  // The count line tells the reader how many stepping lines follow, so it
  // never claims more than the array holds.
  r.steppingCount = SteppingCount(s);
  r.var2.assign(s.dblVar2.begin(), s.dblVar2.begin() + r.steppingCount);
  r.iaRange = s.cboIaRange;
  r.isRange = s.cboIsRange;
  r.average = s.cboAverage;
  r.compliance = s.cboCompliance;
  r.y1Var = s.cboY1Var;
  r.y2Var = s.cboY2Var;
  r.y1Marker = s.cboY1Marker;
  r.y2Marker = s.cboY2Marker;
  r.y1Line = s.cboY1Line;
  r.y2Line = s.cboY2Line;
  r.xScale = s.cboXScale;
  r.y1Scale = s.cboY1Scale;
  r.y2Scale = s.cboY2Scale;
  r.xMin = s.dblXaxisMin;
  r.y1Min = s.dblY1axisMin;
  r.y2Min = s.dblY2axisMin;
  r.xMax = s.dblXaxisMax;
  r.y1Max = s.dblY1axisMax;
  r.y2Max = s.dblY2axisMax;
  r.xTicks = s.intXaxisTicks;
  r.y1Ticks = s.intY1axisTicks;
  r.y2Ticks = s.intY2axisTicks;
  r.degree = ToInt16Clamped(FieldNumber(s.txtDegree));
  r.pmax = FieldNumber(s.txtPmax);
  r.rload = FieldNumber(s.txtRload);
  r.keepPlot = s.chkKeepPlot ? 1 : 0;
  r.color = s.chkColor ? 1 : 0;
  r.grid = s.chkGrid ? 1 : 0;
  r.titleOff = s.optTitleOff ? 1 : 0;
  r.titleTop = s.optTitleTop ? 1 : 0;
  r.titleGraph = s.optTitleGraph ? 1 : 0;
  r.title = s.txtTitle;
  r.pins.assign(s.intPins.begin(), s.intPins.end());
  r.qtType = s.intQTtype;
  const auto qt = QuickTestFields(s);
  for (std::size_t i = 0; i < qt.size(); ++i) r.qt[i] = *qt[i];
  return r;
}

class SetupWriter {
 public:
  // Writes the lines from the record; false when a value does not fit.
  bool write(const std::vector<Line>& lines, const SetupRecord& r) {
    bool ok = true;
    for (const Line& l : lines) ok &= writeLine(l, r);
    return ok;
  }
  const std::string& text() const { return out_; }
  const std::string& error() const { return error_; }

 private:
  bool writeLine(const Line& l, const SetupRecord& r) {
    if (l.holds == Holds::Title) {
      // A line break inside the title would shift every later line.
      std::string t = r.*l.slot.text;
      for (char& c : t)
        if (c == '\r' || c == '\n') c = ' ';
      out_ += t + "\r\n";
      return true;
    }
    std::int64_t value = l.fixed;
    if (l.holds == Holds::Thousandths) {
      // A decimal stored multiplied by 1000.
      const double d = l.slot.decimal ? r.*l.slot.decimal : (r.*l.slot.decimals)[l.entry];
      const auto v = ToInt32(d * 1000.0);
      if (!v) return fail(l.comment);
      value = *v;
    } else if (l.slot.whole) {
      value = r.*l.slot.whole;
    } else if (l.slot.wholes) {
      value = (r.*l.slot.wholes)[l.entry];
    }
    if (l.shownIndex < 0) {
      out_ += FilePrintForm(value) + l.comment + "\r\n";
      return true;
    }
    TextLine line;
    line.add(FilePrintForm(value) + l.comment).nextZone().add(FilePrintForm(std::int64_t{l.shownIndex}));
    out_ += line.str() + "\r\n";
    return true;
  }
  bool fail(const std::string& comment) {
    if (error_.empty()) error_ = "the value of \"" + Trimmed(comment) + "\" is too large to be stored";
    return false;
  }
  std::string out_;
  std::string error_;
};

// Builds the file's text from the state; the reason when a value cannot be
// stored.
Result<std::string> ComposeSetupText(const AppState& s) {
  const SetupRecord r = RecordOf(s);
  SetupWriter w;
  bool ok = w.write(HeadLines(), r);
  ok &= w.write(SteppingLines(r.var2.size()), r);
  ok &= w.write(MiddleLines(), r);
  ok &= w.write(QuickTestLines(), r);
  if (!ok) return Fail(w.error());
  return w.text();
}

// ---------------------------------------------------------------------------
// Reading: the whole file is read and checked into the record first, and
// only a file that follows the layout is applied.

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

  // Reads the next line into the record as the layout line `l` says; false
  // (with the problem noted) when the line does not hold what it must.
  bool read(const Line& l, SetupRecord& r) {
    std::int64_t value = 0;
    switch (l.holds) {
      case Holds::Title:
        return titleLine(r.*l.slot.text);
      case Holds::Placeholder:
        return ignored(l.name);
      case Holds::Thousandths: {
        std::int32_t v = 0;
        if (!i32(v, l.name)) return false;
        (l.slot.decimal ? r.*l.slot.decimal : (r.*l.slot.decimals)[l.entry]) = v / 1000.0;
        return true;
      }
      case Holds::Whole32: {
        std::int32_t v = 0;
        if (!i32(v, l.name)) return false;
        value = v;
        break;
      }
      case Holds::Whole16: {
        std::int16_t v = 0;
        if (!i16(v, l.name)) return false;
        value = v;
        break;
      }
      case Holds::CheckBox: {
        bool v = false;
        if (!checkBox(v, l.name)) return false;
        value = v ? 1 : 0;
        break;
      }
      case Holds::ListChoice: {
        std::int16_t v = 0;
        if (!listIndex(v, l.name, l.entries, l.noneAllowed)) return false;
        value = v;
        break;
      }
    }
    (l.slot.whole ? r.*l.slot.whole : (r.*l.slot.wholes)[l.entry]) = value;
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
  const std::size_t countLine = CountLine();
  while (run <= static_cast<std::size_t>(kMaxSteppingValues) && countLine + run < lines.size() &&
         TrailingIndex(lines[countLine + run]))
    ++run;
  if (run != m && run >= 1 && run <= static_cast<std::size_t>(kMaxSteppingValues) && LayoutEndsAt(lines, run))
    rd.fail("the number of stepping variables is " + std::to_string(count) + ", but " + std::to_string(run) +
            " stepping value" + (run == 1 ? " follows" : "s follow"));
}

// The file's lines; a text editor may put a byte-order mark before the first.
std::vector<std::string> FileLines(const std::string& text) {
  const bool bom = text.rfind("\xEF\xBB\xBF", 0) == 0;
  return SplitLines(bom ? text.substr(3) : text);
}

// From the first line to the count of stepping values; the measurement type
// must be one of the ten.
void ReadHead(SetupReader& rd, SetupRecord& r) {
  for (const Line& l : HeadLines())
    if (rd.read(l, r) && l.slot.whole == &SetupRecord::measType && !IsMeasType(static_cast<int>(r.measType)))
      rd.fail("the measurement type is " + std::to_string(r.measType) + ", not one of 0 to 9");
}

// The stepping values the count announces. The count says how many stepping
// lines follow: at least one (a sweep without a curve measures nothing),
// never more than the program holds, and not fewer or more than the
// stepping lines that follow it (CheckSteppingCount).
void ReadStepping(const std::vector<std::string>& lines, SetupReader& rd, SetupRecord& r) {
  if (rd.failed()) return;
  const std::int64_t count = r.steppingCount;
  if (count < 1 || count > kMaxSteppingValues) {
    rd.fail("the number of stepping variables is " + std::to_string(count) + ", not one of 1 to " +
            std::to_string(kMaxSteppingValues));
    return;
  }
  CheckSteppingCount(lines, static_cast<int>(count), rd);
  if (rd.failed()) return;
  r.var2.resize(static_cast<std::size_t>(count));
  for (const Line& l : SteppingLines(r.var2.size())) rd.read(l, r);
}

// After the continuation marker: the quick-test part, unless the marker
// ends the older layout there.
void ReadQuickTestPart(SetupReader& rd, SetupRecord& r) {
  if (rd.failed() || r.marker == -1) return;
  r.hasQuickTest = true;
  for (const Line& l : QuickTestLines()) rd.read(l, r);
  // A line lost or added anywhere before shows here at the latest.
  if (!rd.failed() && r.end != -1) rd.fail("the end-of-file marker is " + std::to_string(r.end) + ", not -1");
  rd.nothingMore();
}

// Reads and checks the whole text, part by part in the file's order; the
// first bad line when it does not follow the layout.
Result<SetupRecord> ParseSetupText(const std::string& text) {
  const std::vector<std::string> lines = FileLines(text);
  SetupReader rd(lines);
  SetupRecord r;
  ReadHead(rd, r);
  ReadStepping(lines, rd, r);
  for (const Line& l : MiddleLines()) rd.read(l, r);
  ReadQuickTestPart(rd, r);
  if (rd.failed()) return Fail(rd.problem());
  return r;
}

// A check box or option set from code reacts as a user's click would.
void SetGraphCheckBox(App& app, bool& box, bool value) {
  if (box == value) return;  // no change, no Click
  box = value;
  GraphControl_Click(app);
}

void SetGraphList(App& app, int& list, std::int64_t index) {
  list = static_cast<int>(index);
  GraphControl_Click(app);
}

// Title position: the option is first deselected, then selected when its
// flag is 1; selecting one of the three deselects the others.
void SetTitleOption(App& app, bool AppState::*option, std::int64_t flag) {
  AppState& s = app.s;
  s.*option = false;
  if (flag != 1) return;
  s.optTitleOff = s.optTitleTop = s.optTitleGraph = false;
  s.*option = true;
  GraphControl_Click(app);
}

// The record's values that reach the instrument, for their limits.
SetupValues LimitValues(const SetupRecord& r) {
  SetupValues v{r.extVheat,
                r.extVheatFlag == 1,
                static_cast<int>(r.measType),
                r.var1Start,
                r.var1Stop,
                static_cast<int>(r.var1Nintv),
                r.const1,
                r.const2,
                r.delay,
                r.var2,
                {}};
  if (r.hasQuickTest) v.quickTest = r.qt;
  return v;
}

// The heater's supply and voltage. The voltage first, so that a change of
// the heater source already uses it as its limit; the reason when the
// supply cannot be changed (its box put back) and the file's values exceed
// the supply that stays, with the voltage as it was.
Status ApplyHeater(App& app, const SetupRecord& r) {
  AppState& s = app.s;
  const double extVheatBefore = s.dblExtVheat;
  s.dblExtVheat = r.extVheat;
  if ((r.extVheatFlag == 1) != s.chkExtVheat) {
    s.chkExtVheat = r.extVheatFlag == 1;
    chkExtVheat_Click(app);  // may refuse and put the box back; loading goes on
    // ... unless the heater values exceed the supply that stays.
    if (Status st = CheckSetupLimits(LimitValues(r), s.chkExtVheat);
        s.chkExtVheat != (r.extVheatFlag == 1) && !st) {
      s.dblExtVheat = extVheatBefore;
      return st;
    }
  }
  return Status::Ok();
}

// The type installs its defaults, ranges and axes and empties the current
// measurement; the file's values then overwrite the set-up. The reader has
// kept every whole number inside its line's range.
void ApplySweep(App& app, const SetupRecord& r) {
  AppState& s = app.s;
  s.cboMeasType = static_cast<int>(r.measType);
  s.intMeasType = static_cast<int16>(r.measType);
  SelectMeas(app);
  s.dblVar1Start = r.var1Start;
  s.dblVar1Stop = r.var1Stop;
  s.intVar1Nintv = static_cast<int16>(r.var1Nintv);
  s.chkMeasLog = r.measLog == 1;
  s.dblConst1 = r.const1;
  s.dblConst2 = r.const2;
  s.dblDelay = r.delay;
  s.intVar2Count = static_cast<int16>(r.var2.size());
  for (std::size_t k = 0; k < r.var2.size(); ++k) s.dblVar2[k] = r.var2[k];
  UpdateMeasFields(app);
}

// The ranges and averaging of the readings, and the graph's settings: each
// list and box set as a click on it would.
void ApplyRangesAndGraph(App& app, const SetupRecord& r) {
  AppState& s = app.s;
  s.cboIaRange = static_cast<int>(r.iaRange);
  s.cboIsRange = static_cast<int>(r.isRange);
  s.cboAverage = static_cast<int>(r.average);
  s.cboCompliance = static_cast<int>(r.compliance);
  SetGraphList(app, s.cboY1Var, r.y1Var);
  SetGraphList(app, s.cboY2Var, r.y2Var);
  SetGraphList(app, s.cboY1Marker, r.y1Marker);
  SetGraphList(app, s.cboY2Marker, r.y2Marker);
  SetGraphList(app, s.cboY1Line, r.y1Line);
  SetGraphList(app, s.cboY2Line, r.y2Line);
  SetGraphList(app, s.cboXScale, r.xScale);
  SetGraphList(app, s.cboY1Scale, r.y1Scale);
  SetGraphList(app, s.cboY2Scale, r.y2Scale);
  s.dblXaxisMin = r.xMin;
  s.dblY1axisMin = r.y1Min;
  s.dblY2axisMin = r.y2Min;
  s.dblXaxisMax = r.xMax;
  s.dblY1axisMax = r.y1Max;
  s.dblY2axisMax = r.y2Max;
  s.intXaxisTicks = static_cast<int16>(r.xTicks);
  s.intY1axisTicks = static_cast<int16>(r.y1Ticks);
  s.intY2axisTicks = static_cast<int16>(r.y2Ticks);
  s.txtDegree = std::to_string(r.degree);
  s.txtPmax = ShortForm(r.pmax);
  s.txtRload = ShortForm(r.rload);
  s.chkKeepPlot = r.keepPlot == 1;  // read at every redraw; it has no Click
  SetGraphCheckBox(app, s.chkColor, r.color == 1);
  SetGraphCheckBox(app, s.chkGrid, r.grid == 1);
  SetTitleOption(app, &AppState::optTitleOff, r.titleOff);
  SetTitleOption(app, &AppState::optTitleTop, r.titleTop);
  SetTitleOption(app, &AppState::optTitleGraph, r.titleGraph);
  s.txtTitle = r.title;
  UpdateGraphFields(app);
}

// Applies a checked record, part by part in the file's order: loaded, or
// loadedWithQuickTest when the file carried that part; the reason when the
// heater's supply refuses it.
Result<SetupRead> ApplySetupRecord(App& app, const SetupRecord& r) {
  if (const Status heater = ApplyHeater(app, r); !heater) return Fail(heater.error());
  ApplySweep(app, r);
  ApplyRangesAndGraph(app, r);
  AppState& s = app.s;
  for (std::size_t i = 0; i < s.intPins.size(); ++i) s.intPins[i] = static_cast<int16>(r.pins[i]);

  if (!r.hasQuickTest) return SetupRead::loaded;  // the older layout ends at the marker
  s.intQTtype = static_cast<int16>(r.qtType);
  const auto qt = QuickTestFields(s);
  for (std::size_t i = 0; i < qt.size(); ++i) *qt[i] = r.qt[i];
  return SetupRead::loadedWithQuickTest;
}

}  // namespace

void SaveSetupFile(App& app) {
  const std::string name = app.dlg.saveFileName(kSetupFilter);
  if (name.empty()) return;
  SaveSetupToPath(app, name);
}

bool SaveSetupToPath(App& app, const std::string& path) {
  const auto text = ComposeSetupText(app.s);
  if (const Status written = text ? WriteFileAtomically(path, *text) : Status(Fail(text.error())); !written) {
    app.dlg.warning("The set-up file \"" + path + "\" could not be saved: " + written.error());
    return false;
  }
  return true;
}

SetupRead ReadSetupFromPath(App& app, const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    app.dlg.warning("The set-up file \"" + path + "\" could not be read: " + text.error());
    return SetupRead::refused;
  }
  const auto read = ApplySetupFileText(app, *text);
  if (!read) {
    app.dlg.warning("The set-up file \"" + path + "\" was not loaded. " + read.error() +
                    ". Nothing has been changed.");
    return SetupRead::refused;
  }
  return *read;
}

Result<std::string> SetupFileText(const AppState& s) { return ComposeSetupText(s); }

Result<SetupRead> ApplySetupFileText(App& app, const std::string& text) {
  const auto record = ParseSetupText(text);
  if (!record) return Fail(record.error());
  if (const Status st = CheckSetupLimits(LimitValues(*record)); !st) return Fail(st.error());
  return ApplySetupRecord(app, *record);
}

Result<SetupStepping> SteppingOfSetupText(const std::string& text) {
  const auto record = ParseSetupText(text);
  if (!record) return Fail(record.error());
  return SetupStepping{SteppingNameOfType(static_cast<int>(record->measType)), record->var2};
}

}  // namespace kx
