// Fuzz target: the calibration file loader (LoadCalFile).
//
// Input: the bytes of the calibration file.
//
// Invariants: factor N is line N's leading 16-bit number / 1000, or the
// neutral 1 when that line is missing or has no such number; the port is line
// 11's number, or stays as it was; nothing else in the state record changes;
// exactly the lines not used are told, in one warning; the factors are finite; saved and read again they come
// back unchanged; the calibration window shows them with its sliders in
// reach; and the program can work with them: a reply decodes to finite
// numbers (or a reported fault), and a set point becomes a command of 18 hex
// digits (or a reported refusal).

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "FuzzApp.h"
#include "FuzzCheck.h"
#include "app/FileIO.h"
#include "app/NumberText.h"
#include "instrument/CodecAdapters.h"
#include "protocol/Codec.h"
#include "setup/Calibration.h"

namespace {

using kx::fuzz::Num;

std::optional<std::int16_t> Leading16(const std::string& line) {
  const auto v = kx::LeadingInteger(line);
  if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  KX_CHECK(f.good(), "cannot write the input file");
}

// A command the instrument reads: 18 characters, digits and capitals only.
bool IsHex(const std::string& s) { return kx::protocol::DecodeCommand(s).has_value(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kx::fuzz::Snapshot& started = kx::fuzz::StartedProgram();
  auto t = started.Fresh();
  kx::App& app = t->app;
  kx::AppState& s = app.s;
  // Factors other than the neutral ones, so that "kept neutral" is seen.
  for (int n = 1; n <= 10; ++n) s.dblCalVar[static_cast<std::size_t>(n)] = 1.0 + n / 1000.0;
  s.intCOMport = 3;
  const kx::AppState before = s;
  WriteFile(s.strCalFile, data, size);

  kx::LoadCalFile(app);

  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = kx::SplitLines(text);
  kx::AppState expect = before;
  for (int n = 1; n <= 10; ++n) {
    std::optional<std::int16_t> v;
    if (lines.size() >= static_cast<std::size_t>(n)) v = Leading16(lines[static_cast<std::size_t>(n - 1)]);
    // A gain of zero or below is read like a line without a number.
    expect.dblCalVar[static_cast<std::size_t>(n)] = v && *v > 0 ? *v / 1000.0 : 1.0;
  }
  if (lines.size() >= 11) {
    if (const auto port = Leading16(lines[10])) expect.intCOMport = *port;
  }
  for (int n = 1; n <= 10; ++n) {
    const double f = s.dblCalVar[static_cast<std::size_t>(n)];
    KX_CHECK(std::isfinite(f), "factor " + std::to_string(n) + " is " + Num(f));
    KX_CHECK(f == expect.dblCalVar[static_cast<std::size_t>(n)],
             "factor " + std::to_string(n) + " is " + Num(f) + ", the file says " +
                 Num(expect.dblCalVar[static_cast<std::size_t>(n)]));
  }
  KX_CHECK(s.intCOMport == expect.intCOMport,
           "port " + std::to_string(s.intCOMport) + ", the file says " + std::to_string(expect.intCOMport));
  KX_CHECK(s == expect, "reading the calibration changed more than the factors and the port");
  // Exactly the lines not used are told, in one warning: a line without a
  // gain or port number, a gain of zero or below, a port outside 1..10, and
  // the lines missing at the end; and a gain used that lies outside 0.5..2.
  std::vector<int> damaged;
  for (int n = 1; n <= 11; ++n) {
    if (lines.size() < static_cast<std::size_t>(n)) {
      damaged.push_back(n);
      continue;
    }
    const auto v = Leading16(lines[static_cast<std::size_t>(n - 1)]);
    // A factor 1..7 outside 0.5..2 is used, and told all the same.
    const bool implausible = n <= 7 && v && (*v < 500 || *v > 2000);
    if (!v || (n <= 10 && *v <= 0) || (n == 11 && (*v < 1 || *v > 10)) || implausible) damaged.push_back(n);
  }
  if (damaged.empty()) {
    KX_CHECK(t->dlg.shown.empty(), "reading a sound calibration file showed: " + t->dlg.shown[0].text);
  } else {
    KX_CHECK(t->dlg.shown.size() == 1 && t->dlg.shown[0].kind == "warning",
             "damaged lines not told in one warning");
    std::vector<int> told;
    for (const std::string& note : kx::SplitLines(t->dlg.shown[0].text)) {
      const std::string prefix = s.strCalFile + " line";
      KX_CHECK(note.rfind(prefix, 0) == 0, "a note that names no line: " + kx::fuzz::Quoted(note));
      int first = 0, last = 0;
      if (std::sscanf(note.c_str() + prefix.size(), " %d:", &first) == 1) {
        last = first;
      } else {
        KX_CHECK(std::sscanf(note.c_str() + prefix.size(), "s %d to %d:", &first, &last) == 2,
                 "a note that names no line: " + kx::fuzz::Quoted(note));
      }
      for (int n = first; n <= last; ++n) told.push_back(n);
    }
    KX_CHECK(told == damaged,
             "the notes name other lines than the damaged ones: " + kx::fuzz::Quoted(t->dlg.shown[0].text));
  }
  t->dlg.clear();

  // Saved and read again: the same factors and port, in eleven lines.
  KX_CHECK(kx::SaveCalFile(app), "the calibration cannot be saved");
  kx::LoadCalFile(app);
  KX_CHECK(s == expect, "the saved calibration reads back differently");

  // The calibration window.
  kx::cmdCalibration_Click(app);
  for (int n = 1; n <= 10; ++n) {
    const auto k = static_cast<std::size_t>(n);
    KX_CHECK(app.cal.slrCalVal[k] >= 900 && app.cal.slrCalVal[k] <= 1100,
             "slider " + std::to_string(n) + " at " + std::to_string(app.cal.slrCalVal[k]));
    KX_CHECK(app.cal.lblCalVal[k] == kx::ShortForm(s.dblCalVar[k]), "label " + std::to_string(n));
  }
  KX_CHECK(s == expect, "showing the calibration window changed the state");

  // The program works with these factors: a typical reply and set point.
  t->dlg.clear();
  std::array<double, 7> row{1, 0, 0, 6.3, -10, 250, 200};
  bool fault = false;
  kx::DeComposeStringInto(app, row, "0002000200004000400A000A00010003000306", fault);
  if (!fault) {
    for (int c = 0; c < 7; ++c)
      KX_CHECK(std::isfinite(row[static_cast<std::size_t>(c)]), "with these factors a reply decodes column " +
                                                                    std::to_string(c) + " to " +
                                                                    Num(row[static_cast<std::size_t>(c)]));
    KX_CHECK(std::isfinite(s.dblVsupMeasured),
             "with these factors the supply decodes to " + Num(s.dblVsupMeasured));
  } else {
    KX_CHECK(!t->dlg.warnings().empty(), "a decoding fault without a message");
  }
  t->dlg.clear();
  s.dblMeasMX(0, kx::kColVa) = 200;
  s.dblMeasMX(0, kx::kColVs) = 150;
  s.dblMeasMX(0, kx::kColVg) = -10;
  s.dblMeasMX(0, kx::kColVf) = 6.3;
  std::string cmd;
  fault = false;
  kx::ComposeMeasString(app, 0, cmd, kx::protocol::CommandCode::Measure, fault);
  if (fault) {
    KX_CHECK(t->dlg.warnings().size() == 1, "a refused set point without its one warning");
  } else {
    KX_CHECK(cmd.size() == 18 && cmd.rfind("10", 0) == 0 && IsHex(cmd), "command " + kx::fuzz::Quoted(cmd));
    KX_CHECK(t->dlg.shown.empty(), "a composed command showed a message");
  }
  return 0;
}
