/*
 * Rebuilds a stored record in a program state of its own, ready for the graph's renderer, and
 * replays kept drawing calls on another canvas. Restore works on one AppState in a fixed order:
 * regions marked empty, record restored, stored curves and model curves added, drawing flags set
 * last. ParseModel turns the model's text into the law and values the curves are computed from.
 * Replay is separate and needs only the list of captured calls.
 */
#include "report/Scratch.h"

#include <charconv>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/FileIO.h"
#include "library/Capture.h"
#include "model/Koren.h"
#include "model/ModelActions.h"
#include "tubelaw/Laws.h"

namespace kx::report {

namespace {

// A kept model's parameters ("name value" a line) back as numbers, with the
// law they belong to: the one whose parameter names are exactly those read.
// Empty when a line cannot be read or no law has those names.
std::optional<std::pair<model::ModelKind, std::vector<double>>> ParseModel(const std::string& text) {
  std::map<std::string, double, std::less<>> read;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    const auto blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    double v = 0;
    // The number must fill the rest of the line, since from_chars skips no blanks: "a 12.5" reads
    // as 12.5, while "a  12.5" or "a 12.5x" rejects the whole text.
    const char* first = line.data() + blank + 1;
    const char* end = line.data() + line.size();
    const auto [stop, ec] = std::from_chars(first, end, v);
    if (ec != std::errc() || stop != end) return std::nullopt;
    // A repeated name overwrites its earlier value, so the size compared below counts distinct
    // names.
    read[line.substr(0, blank)] = v;
  }
  if (read.empty()) return std::nullopt;
  for (const tubelaw::Law law : tubelaw::kLaws) {
    const auto& names = tubelaw::ParameterNames(law);
    if (names.size() != read.size()) continue;
    std::vector<double> values;
    for (const std::string_view name : names) {
      const auto it = read.find(name);
      // Leaves `values` short, so the size check fails and the next law is tried. Values are
      // gathered in the law's order, not the text's.
      if (it == read.end()) break;
      values.push_back(it->second);
    }
    if (values.size() == names.size()) return std::make_pair(law, values);
  }
  return std::nullopt;
}

}  // namespace

void CapturedPicture::drawOn(Canvas& to, std::size_t first, std::size_t last) const {
  // A `last` beyond the end is cut to the calls held.
  for (std::size_t k = first; k < last && k < ops.size(); ++k) {
    const Op& op = ops[k];
    switch (op.kind) {
      case Op::Clear:
        to.clear(op.color);
        break;
      case Op::Line:
        to.line(op.x1, op.y1, op.x2, op.y2, op.color, op.style);
        break;
      case Op::LineAround:
        to.lineAround(op.ax, op.ay, op.x1, op.y1, op.x2, op.y2, op.color);
        break;
      case Op::Circle:
        // For a circle, x2 carries the radius.
        to.circle(op.x1, op.y1, op.x2, op.color, op.fill);
        break;
      case Op::Text:
        to.text(op.x1, op.y1, op.text, op.font, op.color);
        break;
    }
  }
}

Result<std::unique_ptr<Scratch>> Restore(const library::TubeRecord& record, const StoredCurves* stored) {
  // App is constructed from its sibling members, so the Scratch lives on the heap and keeps its
  // address when returned.
  auto scratch = std::make_unique<Scratch>();
  AppState& s = scratch->app.s;
  // Empty regions, as start-up leaves them.
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kStoredRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  if (const Status restored = library::RestoreRecord(scratch->app, record, library::Into::Current); !restored)
    return Fail("record " + std::to_string(record.id) + " (" + record.tube + " " + record.label +
                "): " + restored.error());
  if (stored && !stored->points.empty()) {
    PutPointsInRegion(s.dblMeasMX, kStoredRegion, stored->points);
    s.strStoredNameVar2 = stored->steppingName;
    // Clears the slots a shorter list would not overwrite; a longer list is cut at the array's
    // size.
    s.dblStoredVar2.fill(0);
    for (std::size_t k = 0; k < stored->steppingValues.size() && k < s.dblStoredVar2.size(); ++k)
      s.dblStoredVar2[k] = stored->steppingValues[k];
  }
  // A model that cannot be parsed is left out and the restore still succeeds.
  if (record.model && record.kind == library::RecordKind::Curves)
    if (const auto m = ParseModel(record.model->parameters))
      s.modelCurves = model::ModelCurvesOf(s, m->first, m->second);
  s.blnDrawEnabled = true;
  s.blnCursor = false;
  s.chkKeepPlot = false;
  return scratch;
}

}  // namespace kx::report
