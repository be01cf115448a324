// Closing the real main window, or a signal to the program, with the heater
// on: the tube is never left heated on the bench.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "gui/GuiFixture.h"
#include "instrument/Measurement.h"
#include "platform/QtDialogs.h"
#include "platform/SignalClose.h"
#include "program/Startup.h"
#include "sim/SimPort.h"
#include "support/Instrument.h"
#include "support/ResultChecks.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace kx::ui::test {
namespace {

// The main window on the simulated instrument, the heater taken to full and
// the port open (as the ramp leaves them), without the ten-second ramp.
class CloseWithHeater : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ASSERT_TRUE(kx::test::Ok(port_.open(1)));
    hub->call([](App& app) {
      app.s.intMeasStat = MeasStat::Ready;
      app.s.ProgressBar1 = 100;
      CommandUpdate(app);
    });
    hook.shown.clear();  // the start-up's own messages
  }
  SerialPort* port() override { return &port_; }
  // Lets events run until the program has closed its main window.
  bool waitForClose(int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!hub->app().s.mainClosed && timer.elapsed() < ms) QApplication::processEvents();
    return hub->app().s.mainClosed;
  }
  const std::deque<std::string>& commands() { return port_.instrument().commands(); }
  int count(const std::string& code) { return kx::test::CountWithCode(commands(), code); }

  sim::SimPort port_{sim::SimPortOptions{}};
};

TEST_F(CloseWithHeater, ClosingWhileReadySwitchesTheHeaterOff) {
  window->close();
  ASSERT_TRUE(waitForClose());
  ASSERT_FALSE(commands().empty());
  EXPECT_EQ(commands().back(), kx::test::kHeaterOffCommand);
  EXPECT_TRUE(hook.shown.empty()) << "no run going: no question";
  EXPECT_FALSE(port_.isOpen());
}

TEST_F(CloseWithHeater, ClosingDuringARunAsksEndsTheRunAndSwitchesTheHeaterOff) {
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  auto* start = window->findChild<QPushButton*>("cmdMeasStart");
  ASSERT_NE(start, nullptr);
  start->click();  // "Measure Curve": the close comes during the run
  ASSERT_TRUE(waitForClose());
  ASSERT_EQ(hook.shown.size(), 1u);
  EXPECT_EQ(hook.shown[0].kind, "question");
  EXPECT_EQ(hook.shown[0].text, "A measurement is running. Stop it, switch the heater off and quit?");
  EXPECT_LT(count("10"), 11) << "the run was ended";
  ASSERT_GE(commands().size(), 2u);
  EXPECT_TRUE(commands()[commands().size() - 2].starts_with("30"));
  EXPECT_EQ(commands().back(), kx::test::kHeaterOffCommand);
}

TEST_F(CloseWithHeater, AnsweredNoTheRunGoesOnAndTheWindowStays) {
  hook.answers = {false};
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  window->findChild<QPushButton*>("cmdMeasStart")->click();
  QApplication::processEvents();
  EXPECT_FALSE(hub->app().s.mainClosed);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(count("10"), 11);
  EXPECT_EQ(count("40"), 0);
  EXPECT_EQ(hub->app().s.intMeasStat, MeasStat::Ready);
}

TEST_F(CloseWithHeater, TerminationSignalClosesAsTheWindowDoesWithoutAQuestion) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    if (sig != SIGTERM) {
      TearDown();
      SetUp();
    }
    platform::SignalClose closeOnSignal(*window, [this] { window->closeUnattended(); });
    closeOnSignal.startupDone();
    ::raise(sig);
    ASSERT_TRUE(waitForClose());
    EXPECT_TRUE(hook.shown.empty());
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands().back(), kx::test::kHeaterOffCommand);
  }
}

TEST_F(CloseWithHeater, SignalDuringStartUpClosesOnceTheEventLoopRuns) {
  // A quit from inside start-up would be lost to the loop that follows it:
  // the close waits for start-up to end, and then happens by itself.
  platform::SignalClose closeOnSignal(*window, [this] { window->closeUnattended(); });
  ::raise(SIGTERM);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(count("40"), 0);
  closeOnSignal.startupDone();
  ASSERT_TRUE(waitForClose());
  EXPECT_TRUE(hook.shown.empty());
  ASSERT_FALSE(commands().empty());
  EXPECT_EQ(commands().back(), kx::test::kHeaterOffCommand);
}

TEST_F(CloseWithHeater, SignalEndsABoxThatARunWaitsOn) {
  // Nobody answers a box on an unattended bench. A run that waits on one
  // cannot end, so the close the signal asks for would wait for ever: the
  // signal ends the box.
  platform::SignalClose closeOnSignal(*window, [this] { window->closeUnattended(); });
  closeOnSignal.startupDone();
  bool timedOut = false;
  hub->call([&](App& app) {
    app.s.intMeasStat = MeasStat::Measuring;
    CommandUpdate(app);
    QMessageBox box(QMessageBox::Warning, "Kathrix", "waiting", QMessageBox::Ok, window.get());
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, &box, [&] {
      timedOut = true;
      box.done(0);
    });
    box.exec();
  });
  EXPECT_FALSE(timedOut) << "the box still waited";
  ASSERT_TRUE(waitForClose());
  ASSERT_FALSE(commands().empty());
  EXPECT_EQ(commands().back(), kx::test::kHeaterOffCommand);
}

}  // namespace
}  // namespace kx::ui::test
