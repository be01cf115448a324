#pragma once
// Test doubles for the program's interfaces.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "support/StatePrinters.h"

namespace kx::test {

// Monotonic clock that moves only when the program sleeps or waits.
class FakeClock : public Clock {
 public:
  double now() const override { return t; }
  void advance(double seconds) { t += seconds; }
  double t = 1000.0;
};

// Counts calls; runs `onProcessEvents` (a scripted user action) at each
// processEvents call. Sleeping advances the fake clock.
class FakeEventPump : public EventPump {
 public:
  explicit FakeEventPump(FakeClock& c) : clock(c) {}
  void processEvents() override {
    ++processCount;
    if (onProcessEvents) onProcessEvents();
  }
  void sleepMs(int ms) override {
    ++sleepCount;
    clock.advance(ms / 1000.0);
  }
  void repaint(Window w) override { repaints.push_back(w); }
  FakeClock& clock;
  std::function<void()> onProcessEvents;
  int processCount = 0;
  int sleepCount = 0;
  std::vector<Window> repaints;
};

// Records every text shown, in order; answers questions and file dialogs from
// scripted queues (questions default to Yes, file dialogs to cancel).
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    std::string kind;  // "warning", "question", "message", "save", "open"
    std::string text;
  };
  void warning(const std::string& t) override { shown.push_back({"warning", t}); }
  bool question(const std::string& t) override {
    shown.push_back({"question", t});
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void message(const std::string& t) override { shown.push_back({"message", t}); }
  std::string saveFileName(const std::string& filter) override {
    shown.push_back({"save", filter});
    return next(fileNames);
  }
  // Answers the name from `fileNames` and the filter from `selectedFilters`
  // (0 when none is scripted).
  std::string saveFileNameWithFilter(const std::string& filter, int& selectedFilter) override {
    shown.push_back({"save", filter});
    selectedFilter = 0;
    if (!selectedFilters.empty()) {
      selectedFilter = selectedFilters.front();
      selectedFilters.pop_front();
    }
    return next(fileNames);
  }
  std::string openFileName(const std::string& filter) override {
    shown.push_back({"open", filter});
    return next(fileNames);
  }
  // Texts of the warnings only, in order.
  std::vector<std::string> warnings() const {
    std::vector<std::string> w;
    for (const auto& s : shown)
      if (s.kind == "warning") w.push_back(s.text);
    return w;
  }
  void clear() { shown.clear(); }

  std::vector<Shown> shown;
  std::deque<bool> answers;
  std::deque<std::string> fileNames;
  std::deque<int> selectedFilters;

 private:
  static std::string next(std::deque<std::string>& q) {
    if (q.empty()) return "";
    std::string s = q.front();
    q.pop_front();
    return s;
  }
};

// Records every drawing operation.
class RecordingCanvas : public Canvas {
 public:
  struct Op {
    enum Kind { Clear, Line, Circle, Text } kind;
    double x1 = 0, y1 = 0, x2 = 0,
           y2 = 0;  // line ends, circle centre (x1, y1) and radius x2, text at (x1, y1)
    Rgb color{}, fill{};
    LineStyle style = LineStyle::Solid;
    std::string text;
    Font font;
  };
  void clear(Rgb bg) override { ops.push_back({Op::Clear, 0, 0, 0, 0, bg, bg, LineStyle::Solid, "", {}}); }
  void line(double x1, double y1, double x2, double y2, Rgb c, LineStyle st) override {
    ops.push_back({Op::Line, x1, y1, x2, y2, c, {}, st, "", {}});
  }
  void circle(double cx, double cy, double r, Rgb outline, Rgb fill) override {
    ops.push_back({Op::Circle, cx, cy, r, 0, outline, fill, LineStyle::Solid, "", {}});
  }
  void text(double x, double y, const std::string& s, const Font& f, Rgb c) override {
    ops.push_back({Op::Text, x, y, 0, 0, c, {}, LineStyle::Solid, s, f});
  }
  Status save(const std::string& path, const std::string& format, bool atShownSize) override {
    saved.push_back(path + "|" + format + (atShownSize ? "|shown" : ""));
    if (failSave) return Fail("simulated failure");
    return Status::Ok();
  }
  std::vector<Op> texts() const {
    std::vector<Op> t;
    for (const auto& o : ops)
      if (o.kind == Op::Text) t.push_back(o);
    return t;
  }
  std::vector<Op> ops;
  std::vector<std::string> saved;
  bool failSave = false;
};

// A serial port with a scripted instrument behind it: every character written
// is echoed (unless `echo` says otherwise), and `onCommand` sees each complete
// 18-character command and may queue a reply. Waiting with nothing to read
// advances the fake clock by the whole time-out.
class ScriptedPort : public SerialPort {
 public:
  explicit ScriptedPort(FakeClock& c) : clock(c) {}
  Status open(int n) override {
    ++openCount;
    openedPort = n;
    if (failOpen) return Fail("cannot open device for port " + std::to_string(n));
    opened = true;
    return Status::Ok();
  }
  void close() override { opened = false; }
  bool isOpen() const override { return opened; }
  bool writeByte(char c) override {
    written.push_back(c);
    if (c == '\x27') {
      escapes++;
      return true;
    }
    current.push_back(c);
    if (echo) {
      const auto e = echo(static_cast<int>(current.size()), c);
      if (e) incoming.push_back(*e);
    } else {
      incoming.push_back(c);
    }
    if (current.size() == 18) {
      commands.push_back(current);
      const std::string cmd = current;
      current.clear();
      if (onCommand) {
        const std::string reply = onCommand(cmd);
        for (char r : reply) incoming.push_back(r);
      }
    }
    return true;
  }
  bool waitForByte(double timeout) override {
    if (!incoming.empty()) return true;
    clock.advance(timeout);
    return false;
  }
  bool readByte(char& c) override {
    if (incoming.empty()) return false;
    c = incoming.front();
    incoming.pop_front();
    return true;
  }
  void expectBurst(std::size_t count) override { bursts.push_back(count); }

  FakeClock& clock;
  bool opened = false;
  bool failOpen = false;
  int openCount = 0;
  int openedPort = 0;
  int escapes = 0;
  std::string written;
  std::string current;
  std::vector<std::string> commands;
  std::vector<std::size_t> bursts;  // each expectBurst, in order
  std::deque<char> incoming;
  // (position 1..18 in the command, character) -> echo to send, or none.
  std::function<std::optional<char>(int, char)> echo;
  std::function<std::string(const std::string&)> onCommand;
};

// The program with all doubles attached.
struct TestApp {
  FakeClock clock;
  FakeEventPump pump{clock};
  ScriptedDialogs dlg;
  RecordingCanvas canvas;
  ScriptedPort port{clock};
  App app{dlg, pump, clock, canvas, port};
};

}  // namespace kx::test
