#pragma once
// A program state of its own for drawing a record: the record's set-up and
// points restored into it, drawn by the graph's renderer on whatever canvas
// the report points it at. No port is ever opened and no message shown: what
// the set-up's reading would have said is kept for the report's reason.

#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Result.h"
#include "library/Record.h"
#include "report/Report.h"

namespace kx::report {

// A canvas that hands every call to the canvas it points at (none: dropped).
class RedirectCanvas : public Canvas {
 public:
  void point(Canvas* target) { target_ = target; }
  void clear(Rgb background) override {
    if (target_) target_->clear(background);
  }
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override {
    if (target_) target_->line(x1, y1, x2, y2, color, style);
  }
  void lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) override {
    if (target_) target_->lineAround(cx, cy, dx1, dy1, dx2, dy2, color);
  }
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override {
    if (target_) target_->circle(cx, cy, radius, outline, fill);
  }
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override {
    if (target_) target_->text(x, y, s, font, color);
  }
  Status save(const std::string&, const std::string&, bool) override {
    return Fail("a report's canvas is not saved as a picture");
  }

 private:
  Canvas* target_ = nullptr;
};

// The drawing calls of one picture, kept to be drawn again in part.
class CapturedPicture : public Canvas {
 public:
  struct Op {
    enum Kind { Clear, Line, LineAround, Circle, Text } kind;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, ax = 0, ay = 0;
    Rgb color, fill;
    LineStyle style = LineStyle::Solid;
    std::string text;
    Font font;
  };
  void clear(Rgb background) override {
    ops.push_back({Op::Clear, 0, 0, 0, 0, 0, 0, background, {}, {}, {}, {}});
  }
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override {
    ops.push_back({Op::Line, x1, y1, x2, y2, 0, 0, color, {}, style, {}, {}});
  }
  void lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) override {
    ops.push_back({Op::LineAround, dx1, dy1, dx2, dy2, cx, cy, color, {}, LineStyle::Solid, {}, {}});
  }
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override {
    ops.push_back({Op::Circle, cx, cy, radius, 0, 0, 0, outline, fill, LineStyle::Solid, {}, {}});
  }
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override {
    ops.push_back({Op::Text, x, y, 0, 0, 0, 0, color, {}, LineStyle::Solid, s, font});
  }
  Status save(const std::string&, const std::string&, bool) override {
    return Fail("a captured picture is not saved");
  }
  // Draws the calls [first, last) on `to`.
  void drawOn(Canvas& to, std::size_t first, std::size_t last) const;

  std::vector<Op> ops;
};

struct Scratch {
  struct Dialogs : kx::Dialogs {
    void warning(const std::string& text) override { notes.push_back(text); }
    bool question(const std::string&) override { return false; }
    void message(const std::string&) override {}
    std::string saveFileName(const std::string&) override { return {}; }
    std::string openFileName(const std::string&) override { return {}; }
    std::vector<std::string> notes;
  };
  struct Pump : EventPump {
    void processEvents() override {}
    void sleepMs(int) override {}
    void repaint(Window) override {}
  };
  struct Still : Clock {
    double now() const override { return 0; }
  };
  struct NoPort : SerialPort {
    Status open(int) override { return Fail("a report opens no port"); }
    void close() override {}
    bool isOpen() const override { return false; }
    bool writeByte(char) override { return false; }
    bool waitForByte(double) override { return false; }
    bool readByte(char&) override { return false; }
    void expectBurst(std::size_t) override {}
  };
  Dialogs dialogs;
  Pump pump;
  Still clock;
  NoPort port;
  RedirectCanvas canvas;
  App app{dialogs, pump, clock, canvas, port};
};

// The record restored for drawing: its set-up applied, its points the
// current measurement, its model's curves over them, the stored curves when
// given. The reason when its set-up is refused.
Result<std::unique_ptr<Scratch>> Restore(const library::TubeRecord& record, const StoredCurves* stored);

}  // namespace kx::report
