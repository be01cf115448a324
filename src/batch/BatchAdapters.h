#pragma once
// The program's interfaces as a batch run implements them: message boxes go
// to standard error, events are only the signals, and the port notes whether
// the instrument ever answered.

#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "batch/Progress.h"

namespace kx::batch {

// A line of the batch run's own on standard error: "kathrix: " and the text,
// its control characters escaped.
void Report(const std::string& text);

// Every message box text goes to standard error, one line each; questions
// are answered Yes (a batch run has nobody to ask). While `quiet` is set the
// texts are only kept: the batch run's own attempts after a fault are not the
// window's messages.
class BatchDialogs : public Dialogs {
 public:
  void warning(const std::string& t) override { show(t); }
  bool question(const std::string& t) override {
    show(t);
    return true;
  }
  void message(const std::string& t) override { show(t); }
  void warningLines(const std::vector<std::string>& notes) override {
    for (const std::string& n : notes) show(n);
  }
  std::string saveFileName(const std::string&) override { return ""; }
  std::string openFileName(const std::string&) override { return ""; }

  bool quiet = false;
  std::vector<std::string> held;
  ProgressLine* progress = nullptr;  // taken away before a message is written

 private:
  void show(const std::string& t);
};

// Events of a batch run: only a signal, which acts as "Abort !" would.
class BatchPump : public EventPump {
 public:
  App* app = nullptr;
  ProgressLine* progress = nullptr;  // shown at every event point of the run
  void processEvents() override {
    checkInterrupt();
    noteCompliance();
    showProgress();
  }
  void sleepMs(int ms) override;
  void repaint(Window) override {}
  bool aborted = false;
  bool linkFault = false;  // the abort itself met a link fault
  // The first measured row whose reply reported the compliance limit (-1:
  // none yet). Seen at the start of the next row, or by noteCompliance()
  // after the run.
  int complianceRow = -1;
  void noteCompliance();

 private:
  void checkInterrupt();
  void showProgress();
};

// The port, noting whether the instrument ever answered: only then can its
// heater be on.
class WatchedPort : public SerialPort {
 public:
  explicit WatchedPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  Status open(int portNumber) override { return port_->open(portNumber); }
  void close() override { port_->close(); }
  bool isOpen() const override { return port_->isOpen(); }
  bool writeByte(char c) override { return port_->writeByte(c); }
  bool waitForByte(double timeoutSeconds) override { return port_->waitForByte(timeoutSeconds); }
  void expectBurst(std::size_t count) override { port_->expectBurst(count); }
  bool readByte(char& c) override {
    const bool got = port_->readByte(c);
    answered = answered || got;
    return got;
  }
  bool answered = false;

 private:
  std::unique_ptr<SerialPort> port_;
};

}  // namespace kx::batch
