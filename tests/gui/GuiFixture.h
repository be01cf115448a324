#pragma once
// A real main window on the offscreen platform, with message boxes recorded
// instead of shown. Small windows are created from their factories as the
// program does. The instrument is the simulated one, or the port a fixture
// gives.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "platform/QtDialogs.h"
#include "program/Startup.h"
#include "support/Fakes.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace kx::ui::test {

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());  // the calibration file lands here
    // Settings of this test alone: a window's geometry saved by another test
    // must not come back here.
    qputenv("KATHRIX_SETTINGS", (dir_.path() + "/settings.ini").toUtf8());
    Options o;
    o.dialogs = &dialogs();
    o.port = port();
    o.simulate = o.port == nullptr;
    options(o);
    hub = std::make_unique<UiHub>(o);
    window = std::make_unique<MainWindow>(*hub);
    CreateSmallWindows(*hub);
    hub->call(Form1_Load);
    beforeShow();
    window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    hub.reset();
    platform::QtDialogs::setUnattended(false);
    QDir::setCurrent(oldCwd_);
  }
  // The dialogs the program's boxes go to: the scripted answers of `hook`.
  virtual Dialogs& dialogs() { return hook; }
  // The port the program talks to; none: the simulated instrument.
  virtual SerialPort* port() { return nullptr; }
  // The program's options as the command line would give them, after the
  // port's.
  virtual void options(Options&) {}
  // After start-up, before the main window is shown.
  virtual void beforeShow() {}
  template <typename T>
  T* find(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == name)
        if (auto* t = qobject_cast<T*>(top)) return t;
      if (auto* t = top->findChild<T*>(name)) return t;
    }
    return nullptr;
  }
  // Types a text into a field and confirms it with Enter, as a user would.
  void typeAndEnter(const char* field, const QString& text) {
    auto* e = find<QLineEdit>(field);
    ASSERT_NE(e, nullptr) << field;
    e->setFocus();
    e->selectAll();
    e->del();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(e, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e, &enter);
    QApplication::processEvents();
  }
  std::vector<std::string> warnings() const {
    std::vector<std::string> w;
    for (const auto& s : hook.shown)
      if (s.kind == "warning") w.push_back(s.text);
    return w;
  }

  QTemporaryDir dir_;
  QString oldCwd_;
  kx::test::ScriptedDialogs hook;
  std::unique_ptr<UiHub> hub;
  std::unique_ptr<MainWindow> window;
};

}  // namespace kx::ui::test
