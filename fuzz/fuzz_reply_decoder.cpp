// Fuzz target: the reply decoder (DeComposeString, DeComposeStringInto).
//
// Input: one control byte, one row byte, optionally seven calibration numbers
// (16-bit, thousandths, read through a calibration file as the program reads
// it), then 0..64 bytes of reply as the instrument might send them.
//
// Invariants: every number the decoder leaves is finite; a gain index that is
// not 0..7 is refused with exactly one warning and the fault flag, any other
// reply gives no warning and leaves the flag as it was; the currents, the
// measured supply and the corrected voltages are those of the instrument's
// circuit for the fields read by the reply rules (hex up to the first other
// character, 16-bit two's complement, missing fields 0); the compliance flag
// is set by status 11 only and never cleared; nothing but the decoded row, the
// measured supply and the compliance flag changes in the state record.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzApp.h"
#include "FuzzCheck.h"
#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "protocol/Hex.h"

namespace {

using kx::fuzz::Num;
using kx::fuzz::Quoted;

constexpr std::size_t kMaxReply = 64;
constexpr int kRows[8] = {0, 1, 500, 999, 1000, 1999, 2000, 3000};
constexpr int kGain[8] = {1, 2, 5, 10, 20, 50, 100, 200};
constexpr int kAutoAverage[8] = {1, 1, 1, 1, 2, 2, 4, 8};

std::string_view Piece(std::string_view s, std::size_t pos, std::size_t len) {
  return pos >= s.size() ? std::string_view() : s.substr(pos, len);
}

// A raw field by the reply rules (the rule itself is pinned by the
// protocol's own tests).
int RawField(std::string_view f) { return kx::protocol::ReadHexField(f); }

// A gain index: decimal digits, a missing text is 0; empty when not 0..7.
std::optional<int> GainIndex(std::string_view t) {
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v <= 7 ? std::optional<int>(v) : std::nullopt;
}

bool Close(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::Input in(data, size);
  const std::uint8_t control = in.byte();
  const int cboAverage = (control & 7) % 7;
  const bool correction = (control & 8) != 0;
  const bool complianceBefore = (control & 16) != 0;
  const bool faultBefore = (control & 32) != 0;
  const bool customCal = (control & 64) != 0;
  const bool scratchRow = (control & 128) != 0;
  const int row = kRows[in.byte() % 8];

  auto t = kx::fuzz::StartedProgram().Fresh();
  kx::App& app = t->app;
  kx::AppState& s = app.s;
  kx::EnsureComLoaded(app);
  app.com.chkcorrection = correction;
  s.cboAverage = cboAverage;
  s.blnComplianceError = complianceBefore;
  if (customCal) {
    // Whatever a calibration file can make of these numbers.
    std::int16_t numbers[7];
    for (auto& v : numbers) {
      const auto hi = in.byte(), lo = in.byte();
      v = static_cast<std::int16_t>((hi << 8) | lo);
    }
    kx::fuzz::LoadCalibrationNumbers(app, numbers, 7);
    t->dlg.clear();
  }
  // A row of set points as a sweep leaves it before its reply is decoded.
  const std::array<double, 7> setPoints{1, 0, 0, 6.3, -10, 250, 200};
  for (int c = 0; c < kx::kMatrixCols; ++c) s.dblMeasMX(row, c) = setPoints[static_cast<std::size_t>(c)];
  const std::string reply = in.take(kMaxReply);
  const kx::AppState before = s;
  const std::string origin = "reply " + Quoted(reply) + " control " + std::to_string(control);

  bool fault = faultBefore;
  std::array<double, 7> out = setPoints;
  if (scratchRow) {
    kx::DeComposeStringInto(app, out, reply, fault);
  } else {
    kx::DeComposeString(app, row, reply, fault);
    for (int c = 0; c < kx::kMatrixCols; ++c) out[static_cast<std::size_t>(c)] = s.dblMeasMX(row, c);
  }

  for (int c = 0; c < kx::kMatrixCols; ++c)
    KX_CHECK(std::isfinite(out[static_cast<std::size_t>(c)]),
             origin + ": column " + std::to_string(c) + " is " + Num(out[static_cast<std::size_t>(c)]) +
                 " (calibration " + Num(s.dblCalVar[1]) + " " + Num(s.dblCalVar[2]) + " " +
                 Num(s.dblCalVar[3]) + " " + Num(s.dblCalVar[4]) + " " + Num(s.dblCalVar[7]) + ")");
  KX_CHECK(std::isfinite(s.dblVsupMeasured), origin + ": measured supply is " + Num(s.dblVsupMeasured));
  // Only the row, the measured supply and the compliance flag may change.
  {
    kx::AppState expect = before;
    for (int c = 0; c < kx::kMatrixCols && !scratchRow; ++c)
      expect.dblMeasMX(row, c) = out[static_cast<std::size_t>(c)];
    expect.dblVsupMeasured = s.dblVsupMeasured;
    expect.blnComplianceError = s.blnComplianceError;
    KX_CHECK(s == expect, origin + ": the decoder changed the state record beyond its row");
  }

  for (int c : {kx::kColCurve, kx::kColVf, kx::kColVg})
    KX_CHECK(out[static_cast<std::size_t>(c)] == setPoints[static_cast<std::size_t>(c)],
             origin + ": set point column " + std::to_string(c) + " changed");

  // Status 11 sets the compliance flag; nothing clears it.
  const bool status11 = RawField(Piece(reply, 0, 2)) == 0x11;
  KX_CHECK(s.blnComplianceError == (complianceBefore || status11), origin + ": compliance flag wrong");
  KX_CHECK(app.com.lblStat == std::string(Piece(reply, 0, 2)), origin + ": status label");

  int raw[10] = {};
  for (int k = 1; k <= 9; ++k) {
    const std::string_view f = Piece(reply, static_cast<std::size_t>(4 * k - 2), 4);
    raw[k] = RawField(f);
    if (k <= 8) {
      KX_CHECK(app.com.lblStr[static_cast<std::size_t>(k)] == std::string(f),
               origin + ": field label " + std::to_string(k));
      KX_CHECK(app.com.lblInt[static_cast<std::size_t>(k)] == std::to_string(raw[k]),
               origin + ": integer label " + std::to_string(k));
    }
  }

  // A gain index outside the table is a fault of the reply, reported once.
  const std::string_view gains = Piece(reply, 34, 4);
  const auto ia = GainIndex(Piece(gains, 0, 2));
  const auto is = GainIndex(Piece(gains, 2, 2));
  const auto warnings = t->dlg.warnings();
  KX_CHECK(t->dlg.shown.size() == warnings.size(), origin + ": the decoder asked or told something");
  if (ia && is) {
    KX_CHECK(warnings.empty(), origin + ": a good reply was warned about: " + warnings.front());
    KX_CHECK(fault == faultBefore, origin + ": the fault flag changed on a good reply");
  } else {
    KX_CHECK(warnings.size() == 1,
             origin + ": " + std::to_string(warnings.size()) + " warnings for a bad gain");
    KX_CHECK(fault, origin + ": a bad gain index left the fault flag clear");
    return 0;
  }

  // The circuit, for a reply whose gains are known.
  const auto& cal = s.dblCalVar;
  const double volt = 5.0 / 1024.0;
  const int count = cboAverage == 6 ? kAutoAverage[std::max(*ia, *is)] : (1 << cboAverage);
  const double iaExpect = raw[1] * volt * 1000.0 * cal[3] / 17.8 / count / kGain[*ia];
  const double isExpect = raw[3] * volt * 1000.0 * cal[4] / 17.8 / count / kGain[*is];
  KX_CHECK(Close(out[kx::kColIa], iaExpect),
           origin + ": Ia " + Num(out[kx::kColIa]) + ", not " + Num(iaExpect));
  KX_CHECK(Close(out[kx::kColIs], isExpect),
           origin + ": Is " + Num(out[kx::kColIs]) + ", not " + Num(isExpect));
  const double vsupExpect = raw[7] * volt * (8600.0 / 1800.0) * cal[5];
  KX_CHECK(Close(s.dblVsupMeasured, vsupExpect), origin + ": supply " + Num(s.dblVsupMeasured));
  if (correction) {
    const double va =
        raw[5] * volt * (476800.0 / (6800.0 * cal[1])) - s.dblVsup - iaExpect / 1000.0 * 17.8 - cal[7] * 0.6;
    const double vs =
        raw[6] * volt * (476800.0 / (6800.0 * cal[2])) - s.dblVsup - isExpect / 1000.0 * 17.8 - cal[7] * 0.6;
    KX_CHECK(Close(out[kx::kColVa], va), origin + ": Va " + Num(out[kx::kColVa]) + ", not " + Num(va));
    KX_CHECK(Close(out[kx::kColVs], vs), origin + ": Vs " + Num(out[kx::kColVs]) + ", not " + Num(vs));
  } else {
    KX_CHECK(out[kx::kColVa] == setPoints[kx::kColVa] && out[kx::kColVs] == setPoints[kx::kColVs],
             origin + ": without the voltage correction the set points changed");
  }
  return 0;
}
