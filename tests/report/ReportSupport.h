#pragma once
// Records of the simulated instrument for the reports' tests, and poppler's
// tools (pdftotext, pdftoppm, pdfinfo) to read a PDF back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/FileIO.h"
#include "instrument/Measurement.h"
#include "library/Capture.h"
#include "model/ModelFiles.h"
#include "model/ModelFit.h"
#include "program/Startup.h"
#include "quicktest/QuickTest.h"
#include "setup/MeasTypes.h"
#include "sim/TubeModel.h"
#include "support/SimApp.h"

namespace kx::test {

// A simulated tube whose currents are `factor` times those of a new one.
inline void MakeTube(SimTestApp& t, const std::string& type, double factor) {
  sim::TubeParams p = *sim::FindTube(type);
  p.kg1 /= factor;  // Ia = E^ex / kg1: the current scales with 1 / kg1
  t.instrument().setTube(p);
}

inline void HeaterOn(SimTestApp& t) {
  Form1_Load(t.app);
  cmdMeasStart_Click(t.app);
  ASSERT_EQ(t.app.s.intMeasStat, MeasStat::Ready);
  t.dlg.clear();
}

inline library::TubeRecord QuickTestTube(const std::string& label, double factor, int section = 1) {
  SimTestApp t("12AX7");
  MakeTube(t, "12AX7", factor);
  HeaterOn(t);
  cmdQT_Click(t.app);
  t.app.qtt.txtVg = "-2";
  QTT_CheckFields(t.app, 41);
  QTT_cmdTest_Click(t.app);
  EXPECT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  auto r = library::CaptureQuickTest(t.app, library::KeepDetails{"12AX7", label, "", section, {}});
  EXPECT_TRUE(r) << r.error();
  if (r) r->source = "simulated 12AX7";
  return r ? *r : library::TubeRecord{};
}

// Anode curves (Ia against Va, three grid voltages), the Koren model fitted
// to them when `fit`.
inline library::TubeRecord CurvesTube(const std::string& label, double factor, bool fit, int y2Var = 0) {
  SimTestApp t("12AX7");
  MakeTube(t, "12AX7", factor);
  HeaterOn(t);
  AppState& s = t.app.s;
  s.intMeasType = 2;
  SelectMeas(t.app);
  s.dblVar1Start = 2;
  s.dblVar1Stop = 300;
  s.intVar1Nintv = 30;
  s.dblVar2[0] = -1;
  s.dblVar2[1] = -2;
  s.dblVar2[2] = -3;
  s.intVar2Count = 3;
  s.dblConst1 = 0;
  s.dblConst2 = 12.6;
  s.cboY2Var = y2Var;         // what the graph's right axis shows
  cmdMeasStart_Click(t.app);  // the run
  EXPECT_EQ(s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  std::optional<library::FittedModel> model;
  if (fit) {
    const auto family = model::FamilyFromMeasurement(s);
    EXPECT_TRUE(family) << family.error();
    if (family) {
      const auto f = model::FitModel(model::ModelKind::Triode, *family);
      model = library::FittedModel{"ECC83-T", model::ParameterLines(f), f.rmsPercent};
    }
  }
  auto r = library::CaptureCurves(t.app, library::KeepDetails{"12AX7", label, "", 1, model});
  EXPECT_TRUE(r) << r.error();
  return r ? *r : library::TubeRecord{};
}

inline QString BinDir() {
  const char* dir = std::getenv("KATHRIX_BIN_DIR");
  return dir && *dir ? QString::fromUtf8(dir) : QDir::currentPath();
}

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

inline Ran RunTool(const QString& program, const QStringList& args, int ms = 120000) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(ms)) {
    r.err = "could not start " + program.toStdString();
    return r;
  }
  p.waitForFinished(ms);
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

inline bool WriteBytes(const QString& path, const std::string& bytes) {
  return WriteFileAtomically(path.toStdString(), bytes).ok();
}

// The text of every page of a PDF, pages in order (pdftotext -layout; the
// pages are split at the form feed it ends each with).
inline std::vector<std::string> PdfPages(const QString& pdf) {
  const Ran r = RunTool("pdftotext", {"-layout", pdf, "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = r.out.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(r.out.substr(start, ff - start));
  if (start < r.out.size() && r.out.find_first_not_of(" \n", start) != std::string::npos)
    pages.push_back(r.out.substr(start));
  return pages;
}

inline int PdfPageCount(const QString& pdf) {
  const Ran r = RunTool("pdfinfo", {pdf});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto at = r.out.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(r.out.c_str() + at + 6);
}

// Every page rendered by pdftoppm at `dpi`, as images.
inline std::vector<QImage> PdfImages(const QString& pdf, const QString& dir, int dpi = 60) {
  const QString prefix = dir + "/page";
  const Ran r = RunTool("pdftoppm", {"-png", "-r", QString::number(dpi), pdf, prefix});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<QImage> images;
  QStringList files = QDir(dir).entryList({"page-*.png"}, QDir::Files, QDir::Name);
  for (const QString& f : files) images.emplace_back(dir + "/" + f);
  return images;
}

}  // namespace kx::test
