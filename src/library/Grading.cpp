/*
 * A box of tubes is graded one call at a time: heat, test, switch the heater off, keep the record,
 * move on to the next label. The handlers share the state intMeasStat, which is checked between
 * the steps, while the box carries the label, the kept records and the status text from call to
 * call. A call that fails leaves the label and the kept records unchanged, so the same tube can be
 * tried again. Pairs are then looked for among the kept records alone.
 */
#include "library/Grading.h"

#include <cctype>

#include "app/NumberText.h"
#include "instrument/Measurement.h"
#include "library/Keeping.h"
#include "library/MatchedTubes.h"
#include "quicktest/QuickTest.h"

namespace kx {
namespace {

constexpr double kBoxTolerancePercent = 10;

std::string Figure(const std::optional<double>& v) { return v ? ShortForm(Decimals(*v, 2)) : "-"; }

}  // namespace

// Counts up the digits at the end of the label: "A9" gives "A10". A label without such digits is
// taken as the first of its kind, so "A" gives "A2".
std::string NextLabel(const std::string& label) {
  std::size_t digits = label.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(label[digits - 1]))) --digits;
  if (digits == label.size()) return label + "2";
  const std::string number = label.substr(digits);
  std::string next = std::to_string(std::stoull(number) + 1);
  // The conversion loses leading zeros, and this puts them back to the old width: "T007" becomes 8
  // and then "T008". A number that grows, as 99 to 100, needs none.
  if (next.size() < number.size()) next.insert(0, number.size() - next.size(), '0');
  return label.substr(0, digits) + next;
}

bool GradeNextTube(App& app, Journal& journal, BoxOfTubes& box) {
  if (box.tube.empty() || box.label.empty()) {
    box.status = "Give the type of the tubes and the label of the one in the socket.";
    return false;
  }
  AppState& s = app.s;
  // The heater is off while the tubes are swapped: the supply check and the
  // ramp come first for every tube.
  if (s.intMeasStat == MeasStat::Idle && cmdMeasStart_Click(app) != Outcome::Completed) {
    box.status = "The heater did not come up: nothing was tested.";
    return false;
  }
  // A heater that is already at Ready comes here without a start, which in that state would begin
  // a run. A call during a ramp or a run is turned away at this point.
  if (s.intMeasStat != MeasStat::Ready) {
    box.status = "The instrument is busy: nothing was tested.";
    return false;
  }
  const bool triode = s.intQTtype == kQuickTestTriode;
  const Outcome tested = triode ? QTT_cmdTest_Click(app) : QTP_cmdTest_Click(app);
  // The heater is switched off before the outcome is looked at, so that a test that ended early
  // but left the state at Ready does not keep it on during the swap.
  if (s.intMeasStat == MeasStat::Ready) cmdMeasStop_Click(app);
  if (tested != Outcome::Completed) {
    box.status = box.label + " was not tested to the end: nothing was kept.";
    return false;
  }
  const Result<library::Library*> lib = journal.library();
  if (!lib) {
    box.status = box.label + " was not kept: " + lib.error();
    return false;
  }
  // The fields are filled by position. Section 1 means that a triode's key figures come from its
  // anode output.
  library::KeepDetails details{box.tube, box.label, "", 1, std::nullopt, journal.sourceOf(app)};
  const auto record = library::KeepMeasurement(app, **lib, details, true);
  if (!record) {
    box.status = box.label + " was not kept: " + record.error();
    return false;
  }
  journal.setTube(box.tube);
  box.kept.push_back(*record);
  box.status = box.label + " kept as record " + std::to_string(record->id) + ": Ia " +
               Figure(record->key.iaOp) + " mA, gm " + Figure(record->key.gm) + " mA/V, mu " +
               Figure(record->key.mu) + ", emission " + Figure(record->key.emission) +
               " %. Heater off: put in the next tube.";
  // The label moves on only after the keep has succeeded and the status text has used the old one.
  box.label = NextLabel(box.label);
  return true;
}

std::string MatchedPairsText(const BoxOfTubes& box) {
  // Set members are indexes into m.tubes, not into box.kept. A set of A3 and A7 gives a line that
  // starts "A3 + A7: spread", and lines are joined without a trailing line break.
  const auto m = library::MatchKept(box.kept, library::MatchBy::QuickTest, 2, kBoxTolerancePercent);
  if (m.sets.empty())
    return "No pair within " + ShortForm(kBoxTolerancePercent) + " % among the " +
           std::to_string(m.tubes.size()) + " tubes tested.";
  std::string text;
  for (const auto& set : m.sets) {
    std::string line;
    for (std::size_t i : set.members) line += (line.empty() ? "" : " + ") + m.tubes[i].label;
    line += ": spread " + ShortForm(Decimals(set.spread, 2)) + " %";
    if (const std::string mark = library::SimulatedMark(m, set); !mark.empty()) line += " (" + mark + ")";
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

}  // namespace kx
