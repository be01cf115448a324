// What the communications window shows while the program waits for the
// instrument, read from the window's labels at the moment of the wait.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

#include "gui/GuiFixture.h"
#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "platform/QtDialogs.h"
#include "program/Startup.h"
#include "sim/SimPort.h"
#include "ui/MainWindow.h"
#include "ui/SmallWindows.h"
#include "ui/UiHub.h"

namespace kx::ui::test {
namespace {

// The simulated instrument, slow at one chosen moment: the echo of the n-th
// character written, or the first character of a reply. The first few waits
// for it come back empty, as waits whose time ran out would, and the labels
// are read at each of them; the last reading is what the user sees while the
// program waits.
class SlowPort : public SerialPort {
 public:
  Status open(int n) override { return sim.open(n); }
  void close() override { sim.close(); }
  bool isOpen() const override { return sim.isOpen(); }
  bool writeByte(char c) override {
    ++written;
    awaitingEcho = true;
    return sim.writeByte(c);
  }
  bool waitForByte(double timeout) override {
    const bool slowHere = awaitingEcho ? written == slowEchoOf : slowReply && replyWaits++ < kEmptyWaits;
    if (slowHere && emptyWaits < kEmptyWaits) {
      ++emptyWaits;
      for (const char* name : {"lblStringSend", "lblStringEcho", "lblCompliance"})
        labels[name] = window->findChild<QLabel*>(name)->text().toStdString();
      return false;
    }
    return sim.waitForByte(timeout);
  }
  void expectBurst(std::size_t count) override { sim.expectBurst(count); }
  bool readByte(char& c) override {
    const bool ok = sim.readByte(c);
    if (ok && awaitingEcho) awaitingEcho = false;
    return ok;
  }
  sim::SimPort sim;
  QWidget* window = nullptr;  // the communications window
  int slowEchoOf = 0;         // 0: no echo is slow
  bool slowReply = false;
  int written = 0;
  static constexpr int kEmptyWaits = 3;  // fewer than the link's re-waits
  int replyWaits = 0;
  int emptyWaits = 0;
  bool awaitingEcho = false;
  std::map<std::string, std::string> labels;
};

class ComTrafficGui : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    port_.window = find<QWidget>("frmCom");
    ASSERT_NE(port_.window, nullptr);
  }
  SerialPort* port() override { return &port_; }
  void beforeShow() override { hub->call(cmdDebugCom_Click); }
  // "ping": the settings command, the ping command and its reply.
  void ping() { port_.window->findChild<QPushButton*>("cmdPing")->click(); }

  SlowPort port_;
};

TEST_F(ComTrafficGui, SlowReplyLeavesTheCommandAndItsEchoOnTheScreen) {
  port_.slowReply = true;
  ping();
  ASSERT_EQ(port_.emptyWaits, SlowPort::kEmptyWaits);
  EXPECT_EQ(port_.labels["lblStringSend"], kCmdPing);
  EXPECT_EQ(port_.labels["lblStringEcho"], kCmdPing);
  EXPECT_EQ(port_.labels["lblCompliance"], "8F");  // the settings sent before it
  EXPECT_NEAR(hub->app().s.dblVsup, port_.sim.instrument().supplyVolts(), 0.05);  // the reply came after all
}

// The 18 characters of the settings command come first, then the ping's.
struct SlowEcho {
  int character;
  const char* sent;
  const char* echoed;
};

class ComTrafficEchoGui : public ComTrafficGui, public ::testing::WithParamInterface<SlowEcho> {};

TEST_P(ComTrafficEchoGui, SlowEchoLeavesTheCharactersSentSoFarOnTheScreen) {
  port_.slowEchoOf = GetParam().character;
  ping();
  ASSERT_EQ(port_.emptyWaits, SlowPort::kEmptyWaits);
  EXPECT_EQ(port_.labels["lblStringSend"], GetParam().sent);
  EXPECT_EQ(port_.labels["lblStringEcho"], GetParam().echoed);
}

INSTANTIATE_TEST_SUITE_P(Characters, ComTrafficEchoGui,
                         ::testing::Values(SlowEcho{1, "0", ""}, SlowEcho{5, "00000", "0000"},
                                           SlowEcho{18, "00000000008F400808", "00000000008F40080"},
                                           SlowEcho{19, "5", ""},
                                           SlowEcho{36, kCmdPing.c_str(), "50000000000000000"}));

}  // namespace
}  // namespace kx::ui::test
