#include "report/Scratch.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "app/FileIO.h"
#include "library/Capture.h"
#include "model/Koren.h"
#include "model/ModelActions.h"

namespace kx::report {

namespace {

// A kept model's parameters ("name value" a line) back as numbers; a
// pentode's name kg2. Empty when a line cannot be read.
std::optional<std::pair<model::ModelKind, model::KorenParams>> ParseModel(const std::string& text) {
  model::KorenParams p;
  bool pentode = false;
  int read = 0;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    const auto blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string name = line.substr(0, blank);
    double v = 0;
    const char* first = line.data() + blank + 1;
    const char* end = line.data() + line.size();
    const auto [stop, ec] = std::from_chars(first, end, v);
    if (ec != std::errc() || stop != end) return std::nullopt;
    if (name == "mu")
      p.mu = v;
    else if (name == "ex")
      p.ex = v;
    else if (name == "kg1")
      p.kg1 = v;
    else if (name == "kg2")
      p.kg2 = v, pentode = true;
    else if (name == "kp")
      p.kp = v;
    else if (name == "kvb")
      p.kvb = v;
    else
      return std::nullopt;
    ++read;
  }
  if (read == 0) return std::nullopt;
  return std::make_pair(pentode ? model::ModelKind::Pentode : model::ModelKind::Triode, p);
}

}  // namespace

void CapturedPicture::drawOn(Canvas& to, std::size_t first, std::size_t last) const {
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
        to.circle(op.x1, op.y1, op.x2, op.color, op.fill);
        break;
      case Op::Text:
        to.text(op.x1, op.y1, op.text, op.font, op.color);
        break;
    }
  }
}

Result<std::unique_ptr<Scratch>> Restore(const library::TubeRecord& record, const StoredCurves* stored) {
  auto scratch = std::make_unique<Scratch>();
  AppState& s = scratch->app.s;
  // Empty regions, as start-up leaves them.
  s.dblMeasMX(kMeasRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kStoredRegion, kColCurve) = kEndMarker;
  s.dblMeasMX(kFitRegion, kColCurve) = kEndMarker;
  std::string error;
  if (!library::RestoreRecord(scratch->app, record, library::Into::Current, error))
    return Fail("record " + std::to_string(record.id) + " (" + record.tube + " " + record.label +
                "): " + error);
  if (stored && !stored->points.empty()) {
    PutPointsInRegion(s.dblMeasMX, kStoredRegion, stored->points);
    s.strStoredNameVar2 = stored->steppingName;
    s.dblStoredVar2.fill(0);
    for (std::size_t k = 0; k < stored->steppingValues.size() && k < s.dblStoredVar2.size(); ++k)
      s.dblStoredVar2[k] = stored->steppingValues[k];
  }
  if (record.model && record.kind == library::RecordKind::Curves)
    if (const auto m = ParseModel(record.model->parameters))
      s.modelCurves = model::ModelCurvesOf(s, m->first, m->second);
  s.blnDrawEnabled = true;
  s.blnCursor = false;
  s.chkKeepPlot = false;
  return scratch;
}

}  // namespace kx::report
