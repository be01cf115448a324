// The progress line of a batch run on a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "batch/Progress.h"
#include "support/Fakes.h"

namespace kx::batch {
namespace {

TEST(Progress, TextOfEachStage) {
  using Stage = RunProgress::Stage;
  struct Case {
    RunProgress p;
    std::optional<double> left;
    const char* text;
  };
  const Case cases[] = {
      {{Stage::none, 0, 0, 0}, 5.0, ""},
      {{Stage::heating, 30, 0, 0}, 7.0, "Heater 30 %, 7 s left"},
      {{Stage::heating, 0, 0, 0}, 10.0, "Heater 0 %, 10 s left"},
      {{Stage::measuring, 0, 0, 96}, std::nullopt, "Point 1 of 96"},
      {{Stage::measuring, 0, 11, 96}, 65.4, "Point 12 of 96, 1 min 05 s left"},
      {{Stage::measuring, 0, 95, 96}, 0.4, "Point 96 of 96, 0 s left"},
      {{Stage::measuring, 0, 96, 96}, 0.0, "Point 96 of 96, 0 s left"},  // the last one is in
      {{Stage::measuring, 0, 1, 1000}, 7325.0, "Point 2 of 1000, 2 h 02 min left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.p, c.left), c.text);
}

TEST(Progress, ReadFromTheState) {
  test::TestApp t;
  AppState& s = t.app.s;
  s.intMeasStat = MeasStat::Heating;
  s.ProgressBar1 = 40;
  RunProgress p = ProgressOf(s);
  EXPECT_EQ(p.stage, RunProgress::Stage::heating);
  EXPECT_EQ(p.heaterPercent, 40);
  // Three points measured of five (the measured rows have positive curve
  // numbers, the ones to come negative), then the end of the list.
  s.intMeasStat = MeasStat::Measuring;
  for (int r = 0; r < 5; ++r) s.dblMeasMX(r, kColCurve) = r < 3 ? 1 + r / 3 : -2;
  s.dblMeasMX(5, kColCurve) = 0;
  p = ProgressOf(s);
  EXPECT_EQ(p.stage, RunProgress::Stage::measuring);
  EXPECT_EQ(p.done, 3);
  EXPECT_EQ(p.total, 5);
  s.intMeasStat = MeasStat::Ready;
  EXPECT_EQ(ProgressOf(s).stage, RunProgress::Stage::none);
}

std::string ReadBack(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// On a terminal: one line written over, only when its text changes, with the
// time left from the pace of the points measured so far; taken away before a
// message and at the end. Off: not a byte.
TEST(Progress, OneLineWrittenOverOrNothing) {
  test::TestApp t;
  AppState& s = t.app.s;
  for (bool enabled : {true, false}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ProgressLine line(out, enabled);
    s.intMeasStat = MeasStat::Heating;
    s.ProgressBar1 = 90;
    line.update(s, 0.0);
    line.update(s, 0.5);  // unchanged: not written again
    s.intMeasStat = MeasStat::Measuring;
    for (int r = 0; r < 4; ++r) s.dblMeasMX(r, kColCurve) = -1;
    s.dblMeasMX(4, kColCurve) = 0;
    line.update(s, 10.0);  // the first point begins
    s.dblMeasMX(0, kColCurve) = 1;
    line.update(s, 12.0);  // one point in 2 s: three to go, 6 s
    line.clear();          // a message comes
    s.dblMeasMX(1, kColCurve) = 1;
    line.update(s, 14.0);
    line.finish();
    const std::string text = ReadBack(out);
    std::fclose(out);
    if (!enabled) {
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_EQ(text,
              "\rHeater 90 %, 1 s left\033[K"
              "\rPoint 1 of 4\033[K"
              "\rPoint 2 of 4, 6 s left\033[K"
              "\r\033[K"
              "\rPoint 3 of 4, 4 s left\033[K"
              "\r\033[K");
  }
}

}  // namespace
}  // namespace kx::batch
