// `kathrix measure` as a user runs it: the real program against kathrix-sim
// over a pseudo-terminal, and the files it writes checked against the tube
// model.
#include <QImage>
#include <cmath>

#include "e2e/BatchModel.h"
#include "e2e/BatchSupport.h"
#include "e2e/SimProcess.h"

namespace kx::test {
namespace {

class BatchMeasure : public BatchFixture {};

constexpr int kCurves = 5;
constexpr int kIntervals = 20;
constexpr int kPoints = kIntervals + 1;
const double kGrid[kCurves] = {0, -2, -4, -6, -8};

// Type 2, "I (Va , Vg) with Vs, Vh constant": the anode family, the grid
// stepped, the second section's anode (the screen output) held at 200 V.
void AnodeFamily(App& app) {
  AppState& s = app.s;
  s.dblVar1Start = 2;
  s.dblVar1Stop = 200;
  s.intVar1Nintv = kIntervals;
  s.intVar2Count = kCurves;
  for (int k = 0; k < kCurves; ++k) s.dblVar2[k] = kGrid[k];
  s.dblConst1 = 200;
  s.dblConst2 = 6.3;
}

struct CsvPoint {
  int curve = 0, point = 0;
  double step = 0, va = 0, vs = 0, vg = 0, vf = 0, ia = 0, is = 0;
};

std::vector<CsvPoint> ReadCsv(const QString& path, std::string& header) {
  std::vector<CsvPoint> points;
  const auto lines = FileLines(path);
  if (lines.empty()) return points;
  header = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = SplitFields(lines[i], ',');
    if (f.size() != 9 && f.size() != 12) {
      ADD_FAILURE() << "CSV line " << i << ": " << lines[i];
      continue;
    }
    CsvPoint p;
    p.curve = std::stoi(f[0]);
    p.point = std::stoi(f[1]);
    p.step = std::stod(f[2]);
    p.va = std::stod(f[3]);
    p.vs = std::stod(f[4]);
    p.vg = std::stod(f[5]);
    p.vf = std::stod(f[6]);
    p.ia = std::stod(f[7]);
    p.is = std::stod(f[8]);
    points.push_back(p);
  }
  return points;
}

// A number of a data file: the exact value floored to two decimals.
void ExpectFloored2(double written, double exact, const std::string& what) {
  EXPECT_LE(written, exact + 1e-9) << what;
  EXPECT_GT(written, exact - 0.01 - 1e-9) << what;
}

TEST_F(BatchMeasure, AnodeFamilyOfA12AU7InEveryFileAgreesWithTheTubeModel) {
  const std::string setup = setupPath("12AU7 family.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, AnodeFamily));
  SimProcess sim({"--tube", "12AU7", "--log"}, logPath("sim.log"));
  ASSERT_TRUE(sim.error().empty()) << sim.error();

  const KathrixResult r =
      RunKathrix({"measure", QString::fromStdString(setup), "--port", QString::fromStdString(sim.device()),
                  "--matrix", "family.kxd", "--list", "list.kxd", "--block", "block.kxd", "--csv",
                  "family.csv", "--plot", "family.png"},
                 runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Start-up's own message is the only one: a calibration file was made in
  // the working directory.
  EXPECT_EQ(r.errLines(), std::vector<std::string>{"A new calibration file has been created"});
  EXPECT_TRUE(QFile::exists(runPath("Kathrix_3d10.cal")));
  EXPECT_TRUE(r.out.empty()) << r.out;

  // What the instrument was told: settings and ping, the ten heater steps,
  // the run, the end of the run, the heater off.
  const auto commands = SimCommands(logPath("sim.log"));
  ASSERT_EQ(commands.size(), 2u + 10u + 1u + kCurves * kPoints + 2u);
  EXPECT_EQ(commands[0].substr(0, 2), "00");
  EXPECT_EQ(commands[1], "50" + std::string(16, '0'));
  int lastHeater = 0;
  for (int k = 2; k < 12; ++k) {
    ASSERT_EQ(commands[k].substr(0, 14), "40" + std::string(12, '0')) << k;
    const int field = std::stoi(commands[k].substr(14), nullptr, 16);
    EXPECT_GT(field, lastHeater) << "the heater rises at every step";
    lastHeater = field;
  }
  EXPECT_EQ(commands[12], commands[0]) << "the run sends the settings again";
  EXPECT_EQ(CountWithCode(commands, "10"), kCurves * kPoints);
  EXPECT_EQ(commands[commands.size() - 2], kEndOfRunCommand);
  EXPECT_EQ(commands.back(), kHeaterOffCommand);

  // CSV: every point, exactly as measured.
  std::string header;
  const auto csv = ReadCsv(runPath("family.csv"), header);
  EXPECT_EQ(header,
            "Curve,Point,Stepping Vg (V),Va (V),Vs (V),Vg (V),Vf (V),Ia (mA),Is (mA),Vg applied (V),"
            "Within compliance,Ig (mA)");
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(kCurves * kPoints));
  const sim::TubeParams tube = *sim::FindTube("12AU7");
  double lastVa = 0;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const CsvPoint& p = csv[i];
    const std::string at = "CSV point " + std::to_string(p.curve) + "/" + std::to_string(p.point);
    ASSERT_EQ(p.curve, static_cast<int>(i) / kPoints + 1) << at;
    ASSERT_EQ(p.point, static_cast<int>(i) % kPoints + 1) << at;
    EXPECT_EQ(p.step, kGrid[p.curve - 1]) << at;
    EXPECT_EQ(p.vg, p.step) << at;
    EXPECT_EQ(p.vf, 6.3) << at;
    // The corrected anode voltage: the set point less the shunt's drop and the
    // output stage's saturation, never above the set point.
    const double set = 2 + (200.0 - 2) / kIntervals * (p.point - 1);
    EXPECT_LT(p.va, set + 0.01) << at;
    EXPECT_GT(p.va, set - 0.6 - 0.4 - 0.04 * 17.8) << at;
    if (p.point > 1) {
      EXPECT_GT(p.va, lastVa) << at;
    }
    lastVa = p.va;
    const ModelReading ia = ModelAt(tube, p.va, p.vs, p.vg, p.vf, false);
    EXPECT_NEAR(p.ia, ia.ia, ia.tol) << at << " Va=" << p.va << " Vg=" << p.vg;
    const ModelReading is = ModelAt(tube, p.va, p.vs, p.vg, p.vf, true);
    EXPECT_NEAR(p.is, is.ia, is.tol) << at << " Vs=" << p.vs << " Vg=" << p.vg;
  }
  // The family looks like a 12AU7's: about 15 mA near 200 V at -4 V, nothing
  // at -8 V below 60 V.
  EXPECT_NEAR(csv[2 * kPoints + kIntervals].ia, 15.8, 2.0);
  EXPECT_LT(csv[4 * kPoints + 5].ia, 0.1);

  // Matrix file: the same points, each value floored to two decimals.
  const auto mx = FileLines(runPath("family.kxd"));
  ASSERT_EQ(mx.size(), csv.size() + 1);
  EXPECT_EQ(
      mx[0],
      "Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)         Vs (V)         Vf (V)");
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const auto v = Numbers(mx[i + 1]);
    ASSERT_EQ(v.size(), 8u) << mx[i + 1];
    const CsvPoint& p = csv[i];
    const std::string at = "matrix line " + std::to_string(i + 2);
    EXPECT_EQ(v[0], p.point) << at;
    EXPECT_EQ(v[1], p.curve) << at;
    ExpectFloored2(v[2], p.ia, at + " Ia");
    ExpectFloored2(v[3], p.is, at + " Is");
    ExpectFloored2(v[4], p.vg, at + " Vg");
    ExpectFloored2(v[5], p.va, at + " Va");
    ExpectFloored2(v[6], p.vs, at + " Vs");
    ExpectFloored2(v[7], p.vf, at + " Vf");
  }

  // List file of Ia with its text: a header, then per curve its grid voltage,
  // its points (Va, Ia) and a line " ".
  const auto list = FileLines(runPath("list.kxd"));
  ASSERT_EQ(list.size(), 2u + kCurves * (kPoints + 2u));
  EXPECT_NE(list[0].find("Va (V)"), std::string::npos) << list[0];
  EXPECT_NE(list[0].find("Ia (mA)"), std::string::npos) << list[0];
  EXPECT_EQ(list[1], " ");
  std::size_t line = 2;
  for (int k = 0; k < kCurves; ++k) {
    const std::string label = list[line++];
    ASSERT_EQ(label.rfind(" Vg = ", 0), 0u) << label;
    const auto value = Numbers(label.substr(6, label.size() - 6 - 1));
    ASSERT_EQ(value.size(), 1u) << label;
    EXPECT_EQ(value[0], kGrid[k]) << label;
    EXPECT_EQ(label.back(), 'V') << label;
    for (int p = 0; p < kPoints; ++p) {
      const auto v = Numbers(list[line++]);
      ASSERT_EQ(v.size(), 2u) << list[line - 1];
      const CsvPoint& c = csv[static_cast<std::size_t>(k * kPoints + p)];
      ExpectFloored2(v[0], c.va, "list Va");
      ExpectFloored2(v[1], c.ia, "list Ia");
    }
    EXPECT_EQ(list[line++], " ");
  }

  // Block file: a header, the curves' labels, then per point the Va of the
  // first curve and the Ia of every curve.
  const auto block = FileLines(runPath("block.kxd"));
  ASSERT_EQ(block.size(), 2u + kPoints);
  EXPECT_EQ(block[0], list[0]);
  for (int k = 0; k < kCurves; ++k)
    EXPECT_NE(block[1].find(list[2 + k * (kPoints + 2)].substr(1)), std::string::npos);
  for (int p = 0; p < kPoints; ++p) {
    const auto v = Numbers(block[2 + p]);
    ASSERT_EQ(v.size(), 1u + kCurves) << block[2 + p];
    ExpectFloored2(v[0], csv[static_cast<std::size_t>(p)].va, "block Va");
    for (int k = 0; k < kCurves; ++k)
      ExpectFloored2(v[1 + k], csv[static_cast<std::size_t>(k * kPoints + p)].ia, "block Ia");
  }

  // The plot: the program's picture size, with the curves' colours on it.
  QImage plot(runPath("family.png"));
  ASSERT_FALSE(plot.isNull());
  EXPECT_EQ(plot.size(), QSize(551, 361));
  int white = 0, red = 0;
  for (int y = 0; y < plot.height(); ++y)
    for (int x = 0; x < plot.width(); ++x) {
      const QColor c = plot.pixelColor(x, y);
      white += c == Qt::white ? 1 : 0;
      red += c.red() > 200 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
    }
  EXPECT_GT(red, 100) << "the second curve is drawn in red";
  EXPECT_LT(white, 551 * 361 * 95 / 100);

  // Nothing else was left behind.
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"Kathrix_3d10.cal", "block.kxd", "family.csv", "family.kxd",
                                                  "family.png", "list.kxd"}));
}

// The fitted curves are made by the redraw after the run, as the window's
// next redraw makes them; the set-up's graph shows them on Y2.
TEST_F(BatchMeasure, FittedCurvesOfTheSimulatedInstrumentAreWrittenWithoutText) {
  const std::string setup = setupPath("fit.kxs");
  ASSERT_TRUE(WriteSetup(setup, 2, [](App& app) {
    AnodeFamily(app);
    app.s.cboY2Var = 3;  // "  Ia fit"
    app.s.txtDegree = "3";
  }));
  const KathrixResult r =
      RunKathrix({"measure", QString::fromStdString(setup), "--port", "sim:12au7", "--list", "fit.kxd",
                  "--param", "iafit", "--no-text", "--csv", "points.csv"},
                 runDir);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string header;
  const auto csv = ReadCsv(runPath("points.csv"), header);
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(kCurves * kPoints));
  const sim::TubeParams tube = *sim::FindTube("12AU7");
  // The simulated 12AU7 answered (not the default 12AX7, which gives a
  // tenth of the current).
  EXPECT_NEAR(csv[kIntervals].ia, ModelAt(tube, csv[kIntervals].va, csv[kIntervals].vs, 0, 6.3, false).ia,
              0.1);

  // Without text: only value lines, and a line " " after each curve.
  const auto list = FileLines(runPath("fit.kxd"));
  int curve = 0, points = 0;
  double worst = 0;
  for (const std::string& l : list) {
    if (l == " ") {
      EXPECT_GT(points, 10) << "curve " << curve;
      ++curve;
      points = 0;
      continue;
    }
    const auto v = Numbers(l);
    ASSERT_EQ(v.size(), 2u) << "a text line: " << l;
    ASSERT_LT(curve, kCurves);
    ++points;
    const double va = v[0];
    EXPECT_GE(va, 0.0);
    EXPECT_LE(va, 200.0);
    // A cubic through the measured points stays near the tube's curve inside
    // the measured range.
    if (va > 5) {
      const double model = ModelAt(tube, va, 198.8, kGrid[curve], 6.3, false).ia;
      worst = std::max(worst, std::fabs(v[1] - model));
      EXPECT_NEAR(v[1], model, 1.0) << "curve " << curve + 1 << " at Va=" << va;
    }
  }
  EXPECT_EQ(curve, kCurves);
  EXPECT_GT(worst, 0.0) << "a fit, not the measured points";
}

}  // namespace
}  // namespace kx::test
