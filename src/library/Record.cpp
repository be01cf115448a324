#include "library/Record.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kx::library {

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Curves:
      return "curves";
    case RecordKind::TriodeQuickTest:
      return "triode test";
    case RecordKind::PentodeQuickTest:
      return "pentode test";
  }
  return "curves";
}

std::optional<RecordKind> KindFromName(const std::string& name) {
  for (RecordKind k : {RecordKind::Curves, RecordKind::TriodeQuickTest, RecordKind::PentodeQuickTest})
    if (name == KindName(k)) return k;
  return std::nullopt;
}

RecordSummary SummaryOf(const TubeRecord& r) {
  RecordSummary s;
  s.id = r.id;
  s.tube = r.tube;
  s.label = r.label;
  s.section = r.section;
  s.takenAt = r.takenAt;
  s.kind = r.kind;
  s.notes = r.notes;
  s.pointCount = static_cast<int>(r.points.size());
  s.key = r.key;
  if (r.model) s.modelError = r.model->errorPercent;
  s.source = r.source;
  s.recent = r.recent;
  return s;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &now);
#else
  gmtime_r(&now, &tm);
#endif
  char buf[32];
  // Fixed-width fields from year down to second let these strings sort by time as plain text.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace kx::library
