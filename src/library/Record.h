#pragma once
// One kept measurement of one tube (or one section of a double triode), as the
// tube library holds it. Plain values only: the library's engines, the
// matching and the windows all work on this.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::library {

// What was measured.
enum class RecordKind { Curves, TriodeQuickTest, PentodeQuickTest };

// "curves", "triode test", "pentode test": the names stored and shown.
const char* KindName(RecordKind kind);
std::optional<RecordKind> KindFromName(const std::string& name);

// One row of the measurement matrix at full precision: curve number, Ia and
// Is in mA, then Vf, Vg, Vs and Va in V.
struct MeasuredPoint {
  double curve = 0, ia = 0, is = 0, vf = 0, vg = 0, vs = 0, va = 0;
  friend bool operator==(const MeasuredPoint&, const MeasuredPoint&) = default;
};

// One result of a quick test as its window shows it, under the result's
// label name (lblIa1Vg, lblMu, ...).
struct QuickTestResult {
  std::string name;
  std::string text;
  friend bool operator==(const QuickTestResult&, const QuickTestResult&) = default;
};

// A fitted tube model: its name, its parameters as the model writes them
// (one "name value" a line) and its RMS error in % of the largest current.
struct FittedModel {
  std::string name;
  std::string parameters;
  double errorPercent = 0;
  friend bool operator==(const FittedModel&, const FittedModel&) = default;
};

// The key figures that the library lists and matches on, taken from the
// record's own section: Ia at the operating point (mA), gm (mA/V), mu and
// the emission (% of the nominal current). Absent when the measurement has
// none (a curve family has no operating point).
struct KeyFigures {
  std::optional<double> iaOp, gm, mu, emission;
  friend bool operator==(const KeyFigures&, const KeyFigures&) = default;
};

struct TubeRecord {
  std::int64_t id = 0;  // given by the library when kept
  std::string tube;     // type, e.g. 12AX7
  std::string label;    // this tube's name: T07, a serial
  int section = 1;      // 1, or 2 for the second section of a double triode
  std::string takenAt;  // UTC, "2026-12-24T12:00:00Z"
  RecordKind kind = RecordKind::Curves;
  std::string notes;
  std::string setup;  // the set-up file's text
  std::vector<MeasuredPoint> points;
  std::vector<QuickTestResult> quickTest;
  KeyFigures key;
  std::optional<FittedModel> model;
  // Where the data came from: the instrument's port ("/dev/ttyUSB0", "COM3"),
  // or "simulated 12AX7" from the built-in simulator; empty in records kept
  // before the library stored it.
  std::string source;
  // A journal record: kept by itself after a run or a quick test, no label
  // given yet. Recent records beyond the journal's limit go, oldest first;
  // giving one a label makes it a kept record, which never goes by itself.
  bool recent = false;
  friend bool operator==(const TubeRecord&, const TubeRecord&) = default;
};

// What a listing shows of a record: everything but the points, the set-up and
// the quick-test texts.
struct RecordSummary {
  std::int64_t id = 0;
  std::string tube, label;
  int section = 1;
  std::string takenAt;
  RecordKind kind = RecordKind::Curves;
  std::string notes;
  int pointCount = 0;
  KeyFigures key;
  std::optional<double> modelError;
  std::string source;
  bool recent = false;
  friend bool operator==(const RecordSummary&, const RecordSummary&) = default;
};

RecordSummary SummaryOf(const TubeRecord& r);

// True for the source of data from the built-in simulator.
inline bool IsSimulatedSource(const std::string& source) { return source.rfind("simulated", 0) == 0; }

// The current time as takenAt writes it.
std::string UtcNow();

}  // namespace kx::library
