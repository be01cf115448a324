/*
 * Turns the text typed into the set-up and graph fields into numbers in the application state, and
 * puts back a usable value where the text or number is unacceptable. ProcessFields runs a table of
 * fields through one reader, then checks the set-up values, then the graph values, and draws last,
 * so the checks see numbers already read. The stepping values take their own path:
 * ReadSteppingValues splits and filters the text without touching the state, and ProcessVar2String
 * stores what it accepted. The reading and correcting functions return their warnings as text;
 * their callers show them.
 */
#include "setup/Validation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/NumberText.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"
#include "setup/MeasTypes.h"

namespace kx {

namespace {

// Decides both the conversion and which target pointer of FieldRead is used: Number and
// WholeDouble write through dbl, Whole through i16.
enum class Conv {
  Number,       // a decimal number
  Whole,        // rounded half-to-even to a 16-bit integer
  WholeDouble,  // the same, stored as a double (the delay)
};

// Each row sets either name or caption, and just the target that its conv needs; the other
// pointers are null. ReadField picks the pointer from conv without testing it, so a row whose conv
// and target disagree would dereference a null member pointer.
struct FieldRead {
  const char* name;                // how the warning names the field...
  std::string AppState::*caption;  // ...or the label the window shows beside it
  std::string AppState::*text;
  Conv conv;
  double AppState::*dbl;  // target of Number and WholeDouble
  int16 AppState::*i16;   // target of Whole
};

// The fields in the order they are read, named as the window labels them:
// the constants by their voltage, the axis fields by row and column.
const FieldRead kFields[16] = {
    {nullptr, &AppState::lblNameConst1, &AppState::txtConst1, Conv::Number, &AppState::dblConst1, nullptr},
    {nullptr, &AppState::lblNameConst2, &AppState::txtConst2, Conv::Number, &AppState::dblConst2, nullptr},
    {"Delay", nullptr, &AppState::txtDelay, Conv::WholeDouble, &AppState::dblDelay, nullptr},
    {"Nintervals", nullptr, &AppState::txtMeasNintv, Conv::Whole, nullptr, &AppState::intVar1Nintv},
    {"Start", nullptr, &AppState::txtMeasStart, Conv::Number, &AppState::dblVar1Start, nullptr},
    {"Stop", nullptr, &AppState::txtMeasStop, Conv::Number, &AppState::dblVar1Stop, nullptr},
    {"X Ticks", nullptr, &AppState::txtXmajor, Conv::Whole, nullptr, &AppState::intXaxisTicks},
    {"X Max.", nullptr, &AppState::txtXmax, Conv::Number, &AppState::dblXaxisMax, nullptr},
    {"X Min.", nullptr, &AppState::txtXmin, Conv::Number, &AppState::dblXaxisMin, nullptr},
    {"Y1 Ticks", nullptr, &AppState::txtY1major, Conv::Whole, nullptr, &AppState::intY1axisTicks},
    {"Y1 Max.", nullptr, &AppState::txtY1max, Conv::Number, &AppState::dblY1axisMax, nullptr},
    {"Y1 Min.", nullptr, &AppState::txtY1min, Conv::Number, &AppState::dblY1axisMin, nullptr},
    {"Y2 Ticks", nullptr, &AppState::txtY2major, Conv::Whole, nullptr, &AppState::intY2axisTicks},
    {"Y2 Max.", nullptr, &AppState::txtY2max, Conv::Number, &AppState::dblY2axisMax, nullptr},
    {"Y2 Min.", nullptr, &AppState::txtY2min, Conv::Number, &AppState::dblY2axisMin, nullptr},
    {"Ext. heater supply", nullptr, &AppState::txtVheat, Conv::Number, &AppState::dblExtVheat, nullptr},
};

// The caption is looked up at the time of the call, so a warning carries the label's present text.
std::string FieldName(const AppState& s, const FieldRead& f) { return f.caption ? s.*(f.caption) : f.name; }

// A field's text refused: the warning, and the text the field shows again
// (the value the state kept).
struct Refusal {
  std::string warning;
  std::string kept;
};

// Reads one field into the state. Text that is no number (or no 16-bit whole
// number) is refused: the state keeps its value.
std::optional<Refusal> ReadField(AppState& s, const FieldRead& f) {
  const std::string& text = s.*(f.text);
  const std::optional<double> v = ParseNumber(text);
  if (f.conv == Conv::Number) {
    if (v) {
      s.*(f.dbl) = *v;
      return std::nullopt;
    }
    const std::string kept = ShortForm(s.*(f.dbl));
    return Refusal{FieldName(s, f) + ": \"" + text + "\" is not a number; the value " + kept + " is kept",
                   kept};
  }
  // Text that is no number and a number that ToInt16 turns down both end as an empty w, so they
  // share one warning.
  const std::optional<int16> w = v ? ToInt16(*v) : std::nullopt;
  if (w) {
    if (f.conv == Conv::Whole) {
      s.*(f.i16) = *w;
    } else {
      s.*(f.dbl) = *w;
    }
    return std::nullopt;
  }
  // Taken from the state, which a refused text has not changed, and formatted by the type of the
  // target.
  const std::string kept = f.conv == Conv::Whole ? std::to_string(s.*(f.i16)) : ShortForm(s.*(f.dbl));
  return Refusal{FieldName(s, f) + ": \"" + text +
                     "\" is not a whole number from -32768 to 32767; the value " + kept + " is kept",
                 kept};
}

}  // namespace

// Checks stop at the first failure, so one call makes one correction and gives one warning; later
// checks wait for the next call. The limits themselves are accepted.
std::optional<std::string> CorrectMeasFields(AppState& s) {
  auto fail = [](std::string message) { return std::optional<std::string>(std::move(message)); };
  // Equal ends are refused too. Both ends go back to the full range: with limits 0 and 400, a
  // Start of 300 and a Stop of 200 become 0 and 400.
  if (s.dblVar1Start >= s.dblVar1Stop) {
    s.dblVar1Start = s.dblVar1Min;
    s.dblVar1Stop = s.dblVar1Max;
    return fail("Var1 Start has to less than Stop value");
  }
  if (s.dblVar1Stop > s.dblVar1Max) {
    s.dblVar1Stop = s.dblVar1Max;
    return fail("Var1 Stop value has to be less than " + ShortForm(s.dblVar1Max));
  }
  if (s.dblVar1Start < s.dblVar1Min) {
    s.dblVar1Start = s.dblVar1Min;
    return fail("Var1 Start value has to be larger than " + ShortForm(s.dblVar1Min));
  }
  // Too few or too many intervals fall back to the default count, unlike the voltages and the
  // delay, which move to the limit they crossed.
  if (s.intVar1Nintv < 1) {
    s.intVar1Nintv = s.intVar1NintvDefault;
    return fail("The number of steps in Var1 has to be larger than one");
  }
  if (s.intVar1Nintv > s.intVar1NintvMax) {
    s.intVar1Nintv = s.intVar1NintvDefault;
    return fail("The number of intervals in Var1 has to be smaller than " + ShortForm(s.intVar1NintvMax));
  }
  if (s.dblConst1 < s.dblConst1Min) {
    s.dblConst1 = s.dblConst1Min;
    return fail("Const1 has to be larger than " + ShortForm(s.dblConst1Min));
  }
  if (s.dblConst1 > s.dblConst1Max) {
    s.dblConst1 = s.dblConst1Max;
    return fail("Const1 has to be less than " + ShortForm(s.dblConst1Max));
  }
  if (s.dblDelay < s.dblDelayMin) {
    s.dblDelay = s.dblDelayMin;
    return fail("Dealy has to be larger than " + ShortForm(s.dblDelayMin));
  }
  if (s.dblDelay > s.dblDelayMax) {
    s.dblDelay = s.dblDelayMax;
    return fail("Delay has to be less than " + ShortForm(s.dblDelayMax));
  }
  // Values from 1 to 40 pass, both included; anything below or above becomes 19.5.
  if (s.dblExtVheat < 1) {
    s.dblExtVheat = 19.5;
    return fail("Heater voltage has to be at least 1V ");
  }
  if (s.dblExtVheat > 40) {
    s.dblExtVheat = 19.5;
    return fail("Heater voltage must be less than 40V");
  }
  // With Va and Vs tied constant 2 is hidden and takes no part.
  if (!s.txtConst2Visible) return std::nullopt;
  if (s.dblConst2 < s.dblConst2Min) {
    s.dblConst2 = s.dblConst2Min;
    return fail("Const2 has to be larger than " + ShortForm(s.dblConst2Min));
  }
  if (s.dblConst2 > s.dblConst2Max) {
    s.dblConst2 = s.dblConst2Max;
    return fail("Const2 has to be less than " + ShortForm(s.dblConst2Max));
  }
  return std::nullopt;
}

void ProcessFields(App& app) {
  // A refused field does not end the loop: the remaining fields are still read, and each refusal
  // gives its own warning.
  for (const FieldRead& f : kFields) {
    if (const auto refused = ReadField(app.s, f)) {
      app.dlg.warning(refused->warning);
      // Follows the warning, which quotes the rejected text; the field then shows the value in
      // force.
      app.s.*(f.text) = refused->kept;
    }
  }
  CheckMeasFields(app);
  CheckGraphFields(app);
  DrawPicture(app);
}

void CheckMeasFields(App& app) {
  // The fields are refreshed only after a correction, since otherwise the state's numbers were not
  // altered here.
  if (const auto warning = CorrectMeasFields(app.s)) {
    app.dlg.warning(*warning);
    UpdateMeasFields(app);
  }
}

SteppingValues ReadSteppingValues(const std::string& text, double minimum, double maximum) {
  SteppingValues r;
  // An empty field has no pieces at all; otherwise every single blank
  // separates two pieces, so doubled or outer blanks give empty pieces.
  if (!text.empty()) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t blank = text.find(' ', from);
      // "100 200" gives a blank at 3 and the piece "100", then from = 4 finds no blank and npos
      // takes the rest, "200". After a trailing blank, from equals the text's length, which substr
      // allows and answers with an empty piece.
      r.parts.push_back(text.substr(from, blank == std::string::npos ? blank : blank - from));
      if (blank == std::string::npos) break;
      from = blank + 1;
    }
  }

  std::size_t ignored = 0;
  for (const std::string& piece : r.parts) {
    const std::optional<double> v = ParseNumber(piece);
    if (!v) {
      r.warnings.emplace_back("Stepping var contains non-numeric values");
      continue;
    }
    if (*v < minimum) {
      r.warnings.push_back("Stepping var has to be larger than " + ShortForm(minimum));
      continue;
    }
    if (*v > maximum) {
      r.warnings.push_back("Stepping var has to be smaller than " + ShortForm(maximum));
      continue;
    }
    // Tested after the number and range checks, so refused pieces use up no place and are not
    // counted as ignored.
    if (r.values.size() == static_cast<std::size_t>(kMaxSteppingValues)) {
      ++ignored;
      continue;
    }
    r.values.push_back(*v);
  }
  // One summary after the loop, placed behind the warnings for single pieces.
  if (ignored > 0)
    r.warnings.push_back("Stepping var holds more than " + std::to_string(kMaxSteppingValues) +
                         " values: the first " + std::to_string(kMaxSteppingValues) +
                         " are used, the other " + std::to_string(ignored) +
                         (ignored == 1 ? " is ignored" : " are ignored"));
  return r;
}

void ProcessVar2String(App& app) {
  AppState& s = app.s;
  s.strVar2 = s.txtVar2;
  SteppingValues read = ReadSteppingValues(s.strVar2, s.dblVar2Min, s.dblVar2Max);
  // Holds all pieces, refused ones included, so its size can differ from intVar2Count.
  s.strVar2Parts = std::move(read.parts);
  for (const std::string& warning : read.warnings) app.dlg.warning(warning);
  // The cap in ReadSteppingValues bounds this index. Entries beyond the accepted ones keep their
  // earlier contents; intVar2Count tells how many count.
  for (std::size_t k = 0; k < read.values.size(); ++k) s.dblVar2[k] = read.values[k];
  std::size_t accepted = read.values.size();
  // With an empty field or nothing but refused pieces, the default becomes the single stepping
  // value, so the count is at least 1.
  if (accepted == 0) {
    s.dblVar2[0] = s.dblVar2Default;
    accepted = 1;
  }
  s.intVar2Count = static_cast<int16>(accepted);
  UpdateMeasFields(app);
}

}  // namespace kx
