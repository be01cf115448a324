#pragma once
// The program drawing on the real canvas with every other double scripted,
// and a fixture that runs each test in a fresh directory (start-up writes
// the calibration file into the current one).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/App.h"
#include "platform/QtCanvas.h"
#include "support/Fakes.h"

namespace kx::ui::test {

// The program with every double but the canvas.
struct CanvasApp {
  explicit CanvasApp(double dpr = 1.0) : canvas(dpr) {}
  kx::test::FakeClock clock;
  kx::test::FakeEventPump pump{clock};
  kx::test::ScriptedDialogs dlg;
  kx::test::ScriptedPort port{clock};
  platform::QtCanvas canvas;
  App app{dlg, pump, clock, canvas, port};
};

// A test (of any gtest kind) run with a temporary directory as the current one.
template <class Base = ::testing::Test>
class InTempDir : public Base {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
  }
  void TearDown() override { QDir::setCurrent(oldCwd_); }

  QTemporaryDir dir_;
  QString oldCwd_;
};

}  // namespace kx::ui::test
