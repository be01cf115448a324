// Fuzz target: the stepping-value parser (ProcessVar2String).
//
// Input: one byte choosing the measurement type (0..9), then the text typed
// into txtVar2.
//
// Invariants: 1..21 stepping values, each inside [dblVar2Min, dblVar2Max];
// they are the accepted pieces of the text (split at every single blank) in
// the order typed, or the type's default when none is accepted; one warning
// per rejected piece, with the limit in its text, and one more when pieces
// beyond 21 are dropped; the field then shows the values joined by single
// blanks, and confirming that text again warns about nothing and keeps them;
// nothing outside the stepping list and the set-up texts changes.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzApp.h"
#include "FuzzCheck.h"
#include "app/NumberText.h"
#include "setup/MeasTypes.h"
#include "setup/Validation.h"

namespace {

using kx::fuzz::Num;
using kx::fuzz::Quoted;

const kx::fuzz::Snapshot& ProgramWithType(int type) {
  static const std::vector<kx::fuzz::Snapshot> snaps = [] {
    std::vector<kx::fuzz::Snapshot> v;
    for (int k = 0; k < 10; ++k) {
      auto t = kx::fuzz::StartedProgram().Fresh();
      t->app.s.cboMeasType = k;
      kx::cboMeasType_Click(t->app);
      v.push_back(kx::fuzz::Snapshot::Of(t->app));
    }
    return v;
  }();
  return snaps[static_cast<std::size_t>(type)];
}

std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> p;
  if (text.empty()) return p;
  std::string cur;
  for (char c : text) {
    if (c == ' ') {
      p.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  p.push_back(cur);
  return p;
}

std::string Joined(const kx::AppState& s) {
  std::string out;
  for (int k = 0; k < s.intVar2Count; ++k) {
    if (k > 0) out += ' ';
    out += kx::ShortForm(s.dblVar2[static_cast<std::size_t>(k)]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::Input in(data, size);
  const int type = in.byte() % 10;
  const std::string text = in.rest();
  const kx::fuzz::Snapshot& prepared = ProgramWithType(type);
  auto t = prepared.Fresh();
  kx::App& app = t->app;
  kx::AppState& s = app.s;
  s.txtVar2 = text;
  const kx::AppState before = s;
  const std::string origin = "type " + std::to_string(type) + " text " + Quoted(text);

  kx::ProcessVar2String(app);

  // The expected list, piece by piece.
  const double lo = before.dblVar2Min, hi = before.dblVar2Max;
  std::vector<double> accepted;
  std::vector<std::string> warnings;
  std::size_t dropped = 0;
  for (const std::string& piece : Pieces(text)) {
    const auto v = kx::ParseNumber(piece);
    if (!v) {
      warnings.push_back("Stepping var contains non-numeric values");
    } else if (*v < lo) {
      warnings.push_back("Stepping var has to be larger than " + kx::ShortForm(lo));
    } else if (*v > hi) {
      warnings.push_back("Stepping var has to be smaller than " + kx::ShortForm(hi));
    } else if (accepted.size() == 21) {
      ++dropped;
    } else {
      accepted.push_back(*v);
    }
  }
  const bool usedDefault = accepted.empty();
  if (usedDefault) accepted.push_back(before.dblVar2Default);

  KX_CHECK(s.intVar2Count >= 1 && s.intVar2Count <= 21,
           origin + ": " + std::to_string(s.intVar2Count) + " stepping values");
  for (int k = 0; k < s.intVar2Count; ++k) {
    const double v = s.dblVar2[static_cast<std::size_t>(k)];
    KX_CHECK(v >= lo && v <= hi,
             origin + ": stepping value " + Num(v) + " outside " + Num(lo) + " .. " + Num(hi));
  }
  KX_CHECK(static_cast<std::size_t>(s.intVar2Count) == accepted.size(),
           origin + ": " + std::to_string(s.intVar2Count) + " values, expected " +
               std::to_string(accepted.size()));
  for (std::size_t k = 0; k < accepted.size(); ++k)
    KX_CHECK(s.dblVar2[k] == accepted[k], origin + ": value " + std::to_string(k) + " is " +
                                              Num(s.dblVar2[k]) + ", typed " + Num(accepted[k]));

  const auto shown = t->dlg.warnings();
  KX_CHECK(t->dlg.shown.size() == shown.size(), origin + ": a question or message besides the warnings");
  KX_CHECK(shown.size() == warnings.size() + (dropped > 0 ? 1 : 0),
           origin + ": " + std::to_string(shown.size()) + " warnings, expected " +
               std::to_string(warnings.size() + (dropped > 0 ? 1 : 0)));
  for (std::size_t k = 0; k < warnings.size(); ++k)
    KX_CHECK(shown[k] == warnings[k],
             origin + ": warning " + Quoted(shown[k]) + ", expected " + Quoted(warnings[k]));
  if (dropped > 0)
    KX_CHECK(shown.back().find("21") != std::string::npos,
             origin + ": the dropped values warning: " + shown.back());

  // The field shows the list; only the list and the set-up texts changed.
  KX_CHECK(s.strVar2 == text && s.strVar2Parts == Pieces(text),
           origin + ": the pieces kept are not the text's");
  KX_CHECK(s.txtVar2 == Joined(s), origin + ": the field shows " + Quoted(s.txtVar2));
  {
    kx::AppState expect = before;
    expect.strVar2 = s.strVar2;
    expect.strVar2Parts = s.strVar2Parts;
    expect.dblVar2 = s.dblVar2;
    expect.intVar2Count = s.intVar2Count;
    expect.txtVar2 = s.txtVar2;
    expect.txtMeasStart = kx::ShortForm(s.dblVar1Start);
    expect.txtMeasStop = kx::ShortForm(s.dblVar1Stop);
    expect.txtMeasNintv = std::to_string(s.intVar1Nintv);
    expect.txtConst1 = kx::ShortForm(s.dblConst1);
    expect.txtConst2 = kx::ShortForm(s.dblConst2);
    expect.txtDelay = kx::ShortForm(s.dblDelay);
    expect.txtVheat = kx::ShortForm(s.dblExtVheat);
    KX_CHECK(s == expect, origin + ": the stepping list changed something else");
  }

  // Confirming the shown text again: no warning, the same values (within the
  // 15 digits shown), the same text.
  const kx::AppState first = s;
  t->dlg.clear();
  kx::ProcessVar2String(app);
  KX_CHECK(t->dlg.shown.empty(), origin + ": its own text " + Quoted(first.txtVar2) +
                                     " is warned about: " + t->dlg.shown.front().text);
  KX_CHECK(s.intVar2Count == first.intVar2Count, origin + ": confirming again changes the count");
  for (int k = 0; k < s.intVar2Count; ++k) {
    const double a = first.dblVar2[static_cast<std::size_t>(k)], b = s.dblVar2[static_cast<std::size_t>(k)];
    KX_CHECK(std::fabs(a - b) <= 6e-15 * std::fabs(a),
             origin + ": confirming again moves " + Num(a) + " to " + Num(b));
  }
  KX_CHECK(s.txtVar2 == first.txtVar2, origin + ": confirming again changes the text");
  return 0;
}
