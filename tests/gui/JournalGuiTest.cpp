// The journal in the real windows: a run and a quick test on the simulated
// instrument are kept by themselves as recent records, the quick test then
// asks nothing about the curves it replaces, and a close leaves both behind;
// a library that cannot be written is said once in the status line. The
// Library window's Recent page labels a record, and its Match page shows
// each tube's figures and draws a set's curves together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "gui/GuiFixture.h"
#include "instrument/Measurement.h"
#include "library/Library.h"
#include "platform/Clocks.h"
#include "quicktest/QuickTest.h"
#include "setup/Validation.h"
#include "sim/SimPort.h"
#include "support/ResultChecks.h"

namespace kx::ui::test {
namespace {

using kx::test::Into;

class JournalGui : public GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(libDir.isValid());
    qputenv("KATHRIX_LIBRARY", where().toUtf8());
    GuiFixture::SetUp();
    ASSERT_TRUE(kx::test::Ok(port_.open(1)));
    // The heater at full, as the ramp leaves it, without its ten seconds.
    hub->call([](App& app) {
      app.s.intMeasStat = MeasStat::Ready;
      app.s.ProgressBar1 = 100;
      CommandUpdate(app);
    });
    hook.shown.clear();
  }
  void TearDown() override {
    GuiFixture::TearDown();
    qunsetenv("KATHRIX_LIBRARY");
  }
  SerialPort* port() override { return &port_; }
  virtual QString where() const { return libDir.path() + "/shop.sqlite"; }
  // A small family: two curves (Ia against Vg at two Va).
  void smallFamily() {
    hub->call([](App& app) {
      app.s.txtMeasStart = "-4";
      app.s.txtMeasStop = "0";
      app.s.txtMeasNintv = "4";
      app.s.txtVar2 = "100 200";
      ProcessVar2String(app);
      ProcessFields(app);
    });
  }
  std::vector<library::RecordSummary> listed(std::optional<bool> recent) {
    auto lib = library::Library::open(where().toStdString(), library::Access::Keep);
    EXPECT_TRUE(lib) << lib.error();
    std::vector<library::RecordSummary> out;
    if (lib) {
      EXPECT_TRUE(Into((*lib)->list({"", "", std::nullopt, recent}), out));
    }
    return out;
  }
  void click(const char* name) {
    auto* b = find<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
  }
  bool waitForClose(int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!hub->app().s.mainClosed && timer.elapsed() < ms) QApplication::processEvents();
    return hub->app().s.mainClosed;
  }

  QTemporaryDir libDir;
  sim::SimPort port_{sim::SimPortOptions{}};
};

TEST_F(JournalGui, ARunAndAQuickTestAreKeptByThemselvesAndNothingIsAskedBeforeTheyAreReplaced) {
  smallFamily();
  click("cmdMeasStart");  // the run
  const auto curves = WalkRegion(hub->app().s.dblMeasMX, kMeasRegion);
  ASSERT_EQ(curves.size(), 2u) << "two curves";
  int points = 0;
  for (const auto& c : curves) points += c.points();
  EXPECT_FALSE(hub->app().s.blnMeasUnsaved) << "the journal holds the run";
  EXPECT_EQ(find<QLabel>("lblJournalStatus")->text().toStdString(),
            "Measurement kept in the journal as record 1 (" + std::to_string(points) + " points)");

  // The quick test replaces the curves without a question.
  hub->call([](App& app) {
    cmdQT_Click(app);
    QTT_cmdTest_Click(app);
  });
  for (const auto& shown : hook.shown) EXPECT_NE(shown.kind, "question") << shown.text;
  EXPECT_EQ(find<QLabel>("lblJournalStatus")->text().toStdString(),
            "Quick test kept in the journal as record 2 (5 points)");

  window->close();
  ASSERT_TRUE(waitForClose());
  for (const auto& shown : hook.shown) EXPECT_NE(shown.kind, "question") << shown.text;

  const auto recent = listed(true);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].kind, library::RecordKind::Curves);
  EXPECT_EQ(recent[0].pointCount, points) << "every point of the run";
  EXPECT_EQ(recent[0].label, "");
  EXPECT_EQ(recent[1].kind, library::RecordKind::TriodeQuickTest);
  EXPECT_EQ(recent[1].pointCount, 5);
  EXPECT_TRUE(recent[1].key.iaOp);
  EXPECT_TRUE(listed(false).empty()) << "nothing was kept under a label";

  // The command line lists both, from the same library, and writes the run
  // out with every point.
  const QString bin =
      qEnvironmentVariable("KATHRIX_BIN_DIR", QCoreApplication::applicationDirPath()) + "/kathrix";
  QProcess list;
  list.start(bin, {"library", "list", "--recent"});
  ASSERT_TRUE(list.waitForFinished(30000));
  EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0].split('\t').value(4), "curves");
  EXPECT_EQ(lines[1].split('\t').value(4), "triode test");
  const QString csv = libDir.path() + "/run.csv";
  QProcess exported;
  exported.start(bin, {"library", "export", lines[0].split('\t').value(0), "--csv", csv});
  ASSERT_TRUE(exported.waitForFinished(30000));
  EXPECT_EQ(exported.exitCode(), 0) << exported.readAllStandardError().toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).size(), 1 + points)
      << "a header and every point";
}

TEST_F(JournalGui, TheRecentPageGivesARecordItsLabelAndTheMatchPageDrawsASetTogether) {
  smallFamily();
  click("cmdMeasStart");
  click("cmdMeasStart");
  ASSERT_EQ(listed(true).size(), 2u);
  click("cmdLibrary");
  auto* pages = find<QTabWidget>("tabLibrary");
  ASSERT_NE(pages, nullptr);
  pages->setCurrentIndex(1);
  QApplication::processEvents();
  auto* recent = find<QTableWidget>("tblRecent");
  ASSERT_EQ(recent->rowCount(), 2);
  EXPECT_EQ(find<QLabel>("lblRecordCount")->text(), "2 recent records");
  EXPECT_EQ(recent->item(0, 1)->text(), "") << "no label yet";
  EXPECT_EQ(recent->item(0, 10)->text(), "/dev/ttyUSB0") << "the port the data came from";
  // A recent record opens as the current measurement, and as the stored curves.
  const auto measured = std::make_unique<MeasMatrix>(hub->app().s.dblMeasMX);
  ResetMeasMX(hub->app().s);
  recent->selectRow(0);
  click("cmdOpenCurrent");
  click("cmdOpenStored");
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(hub->app().s.dblMeasMX(r, kColIa), (*measured)(r, kColIa)) << r;
    EXPECT_EQ(hub->app().s.dblMeasMX(kStoredRegion + r, kColIa), (*measured)(r, kColIa)) << r;
  }
  // Both runs are labelled, newest first in the table.
  for (const char* label : {"T02", "T01"}) {
    recent->selectRow(0);
    find<QLineEdit>("txtRecentType")->setText("12AX7");
    find<QLineEdit>("txtRecentLabel")->setText(label);
    click("cmdLabelRecord");
  }
  EXPECT_TRUE(hook.shown.empty()) << hook.shown.front().text;
  EXPECT_EQ(recent->rowCount(), 0);
  auto* kept = find<QTableWidget>("tblRecords");
  ASSERT_EQ(kept->rowCount(), 2);
  EXPECT_EQ(kept->item(0, 1)->text(), "T01");
  EXPECT_EQ(kept->item(1, 1)->text(), "T02");

  // The two runs of one tube match by their curves.
  pages->setCurrentIndex(2);
  find<QLineEdit>("txtMatchType")->setText("12ax7");
  find<QComboBox>("cboMatchBy")->setCurrentIndex(1);
  click("cmdMatch");
  auto* sets = find<QTableWidget>("tblSets");
  ASSERT_EQ(sets->rowCount(), 3) << find<QLabel>("lblMatchStatus")->text().toStdString();
  EXPECT_EQ(sets->item(0, 0)->text(), "1");
  EXPECT_EQ(sets->item(2, 1)->text(), "spread");
  EXPECT_EQ(sets->item(2, 6)->text(), "0");
  ResetMeasMX(hub->app().s);
  sets->selectRow(0);
  QApplication::processEvents();
  // Both tubes' curves, numbered on: four curves.
  const auto curves = WalkRegion(hub->app().s.dblMeasMX, kMeasRegion);
  ASSERT_EQ(curves.size(), 4u);
  EXPECT_EQ(hub->app().s.dblMeasMX(curves[3].first, kColCurve), 4);

  // Nothing within the tolerance is said.
  find<QComboBox>("cboMatchSize")->setCurrentIndex(1);
  click("cmdMatch");
  EXPECT_EQ(sets->rowCount(), 0);
  EXPECT_EQ(find<QLabel>("lblMatchStatus")->text(), "No set within 10 % among 2 tubes.");
}

// During a run the bar counts the points and the time left, as a batch run
// does on a terminal; otherwise it shows the heater's level.
TEST_F(JournalGui, TheProgressBarShowsThePointAndTheTimeLeftDuringARun) {
  // The main window's: the quick-test windows have bars of that name too.
  auto* bar = window->findChild<QProgressBar*>("ProgressBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->format(), "%p%");
  EXPECT_EQ(bar->value(), 100) << "the heater at full";
  MeasMatrix& mx = hub->app().s.dblMeasMX;
  for (int r = 0; r < 8; ++r) mx(r, kColCurve) = r < 2 ? 1 : -1;  // two of eight measured
  mx(8, kColCurve) = 0;
  hub->app().s.intMeasStat = MeasStat::Measuring;
  hub->syncAll();
  EXPECT_EQ(bar->format(), "Point 3 of 8");
  EXPECT_EQ(bar->value(), 25);
  mx(2, kColCurve) = 1;
  mx(3, kColCurve) = 1;
  hub->syncAll();
  EXPECT_EQ(bar->format().toStdString().rfind("Point 5 of 8, ", 0), 0u) << bar->format().toStdString();
  EXPECT_TRUE(bar->format().endsWith(" left")) << bar->format().toStdString();
  hub->app().s.intMeasStat = MeasStat::Ready;
  hub->syncAll();
  EXPECT_EQ(bar->format(), "%p%");
  EXPECT_EQ(bar->value(), 100);
}

// A box of tubes from the quick-test window: each tube tested and kept under
// its label, the heater off after each and ramped up again for the next.
// The windows on a clock that passes over the heater ramp's seconds, as
// the batch runs of the tests do.
class JournalGuiSkippingWaits : public JournalGui {
 protected:
  void options(Options& o) override { o.clock = &clock_; }
  platform::WaitSkippingClock clock_;
};

TEST_F(JournalGuiSkippingWaits, TheQuickTestWindowGradesABoxOfTubes) {
  // From a cold tube, as a box starts: every tube gets the ramp. The set
  // points of a 12AX7.
  hub->call([](App& app) {
    cmdMeasStop_Click(app);
    AppState& s = app.s;
    s.dblQTTVa1 = s.dblQTTVa2 = 250;
    s.dblQTTVg = -2;
    s.dblQTTVa1Proc = s.dblQTTVa2Proc = s.dblQTTVgProc = 10;
    s.dblQTTIa1Nom = s.dblQTTIa2Nom = 1.2;
    QTT_UpdateFields(app);
    cmdQT_Click(app);
  });
  ASSERT_EQ(hub->app().s.intMeasStat, MeasStat::Idle);
  auto* type = find<QLineEdit>("txtBoxType");
  auto* label = find<QLineEdit>("txtBoxLabel");
  auto* status = find<QLabel>("lblBoxStatus");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(label->text(), "T01");
  click("cmdBoxTest");
  EXPECT_EQ(status->text(), "Give the type of the tubes and the label of the one in the socket.");
  type->setText("12AX7");
  click("cmdBoxTest");
  EXPECT_EQ(status->text().toStdString().rfind("T01 kept as record ", 0), 0u) << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith("Heater off: put in the next tube.")) << status->text().toStdString();
  EXPECT_EQ(hub->app().s.intMeasStat, MeasStat::Idle) << "the heater is off for the swap";
  EXPECT_EQ(label->text(), "T02");
  click("cmdBoxTest");  // the ramp again first
  EXPECT_EQ(status->text().toStdString().rfind("T02 kept as record ", 0), 0u) << status->text().toStdString();
  EXPECT_EQ(hub->app().s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(label->text(), "T03");
  click("cmdBoxPairs");
  EXPECT_EQ(status->text(), "T01 + T02: spread 0 %");
  const auto kept = listed(false);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].label, "T01");
  EXPECT_EQ(kept[1].label, "T02");
  EXPECT_EQ(kept[1].kind, library::RecordKind::TriodeQuickTest);
  EXPECT_EQ(listed(true).size(), 2u) << "and the journal holds both tests";
}

class JournalWithoutLibrary : public JournalGui {
 protected:
  QString where() const override { return libDir.path() + "/no/such/folder/x.sqlite"; }
};

TEST_F(JournalWithoutLibrary, SaysOnceInTheStatusLineAndTheProgramGoesOn) {
  smallFamily();
  click("cmdMeasStart");
  const std::string said = find<QLabel>("lblJournalStatus")->text().toStdString();
  EXPECT_EQ(said.rfind("The journal could not keep the measurement: ", 0), 0u) << said;
  EXPECT_TRUE(hook.shown.empty()) << "no message box in the way";
  EXPECT_TRUE(hub->app().s.blnMeasUnsaved) << "nothing holds the run";
  hub->app().s.lblJournalStatus.clear();
  click("cmdMeasStart");
  EXPECT_EQ(find<QLabel>("lblJournalStatus")->text(), "") << "said once";
  EXPECT_EQ(WalkRegion(hub->app().s.dblMeasMX, kMeasRegion).size(), 2u) << "the run went on";
}

}  // namespace
}  // namespace kx::ui::test
