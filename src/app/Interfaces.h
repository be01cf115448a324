#pragma once
// The narrow interfaces through which the program's logic meets the outside
// world. Qt implements them in src/ui/; tests use the doubles in tests/support/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Result.h"

namespace kx {

// The serial line to the instrument: 9600 baud, 8N1, DTR off.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens "Com Port N" (N as held in intCOMport). A failure carries a text
  // naming the device and the system's reason.
  virtual Status open(int portNumber) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Writes one character; false when the device refused it.
  virtual bool writeByte(char c) = 0;
  // Blocks until a character is waiting or timeoutSeconds have passed (on the
  // monotonic clock). True when a character is waiting. No CPU is spent while
  // waiting.
  virtual bool waitForByte(double timeoutSeconds) = 0;
  // Reads one waiting character; false when none is waiting.
  virtual bool readByte(char& c) = 0;
  // The next `count` characters come back to back at the line's rate once
  // the first is in (a reply): a port may then sleep through most of them
  // instead of waking for each. Waits and reads mean what they did; a write
  // ends the burst. A port that cannot use it does nothing.
  virtual void expectBurst(std::size_t count) = 0;
};

// Message boxes and the file dialog.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void warning(const std::string& text) = 0;   // warning icon, OK
  virtual bool question(const std::string& text) = 0;  // question icon, Yes (true) / No
  virtual void message(const std::string& text) = 0;   // no icon, OK
  // One warning of several notes, each a line of its own: in a window one
  // message box, on standard error one line per note.
  virtual void warningLines(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& n : notes) text += (text.empty() ? "" : "\n") + n;
    warning(text);
  }
  // filter as the program writes it: "Kathrix setup-file (*.kxs)|*.kxs", pairs
  // of description and pattern separated by '|'. Start folder: the current
  // directory. The save dialog confirms overwriting. Empty result: cancelled.
  virtual std::string saveFileName(const std::string& filter) = 0;
  // The save dialog that also tells which pair of the filter (0 for the first)
  // was selected when it closed.
  virtual std::string saveFileNameWithFilter(const std::string& filter, int& selectedFilter) {
    selectedFilter = 0;
    return saveFileName(filter);
  }
  virtual std::string openFileName(const std::string& filter) = 0;
};

// The windows the logic can ask to be repainted.
enum class Window { Main, Com, Cal, Pin, QTtriode, QTpentode, SaveData, SavePlot };

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Lets pending user actions run (their handlers may run nested here).
  virtual void processEvents() = 0;
  virtual void sleepMs(int ms) = 0;
  // The window's model has changed. A pump may show it at once or gather
  // changes until the next wait; it is on the screen by then at the latest.
  virtual void repaint(Window w) = 0;
  // The program is about to block on the instrument: what the window's model
  // holds must be on the screen while it waits, so that the user can read
  // what the program is waiting for. `brief`: a wait that normally ends
  // within a few character times (an echo); a picture shown a moment ago may
  // then stand, and the link asks again (not brief) when the wait runs long.
  virtual void showBeforeWait(Window w, bool brief) {
    (void)brief;
    repaint(w);
  }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since an arbitrary start.
  virtual double now() const = 0;
  // Lets `seconds` pass: every wait of the program (the heater steps, the
  // settling delays, the debug pause) sleeps here, so that a clock of the
  // tests can let the time pass at once. By default the thread sleeps.
  virtual void sleep(double seconds);
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class LineStyle { Solid, Dot, Dash, DashDot };

struct Font {
  std::string name = "MS Sans Serif";
  double size = 8.25;  // points
  bool bold = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// The graph's drawing surface in logical coordinates: x from -200 (left) to
// 1300 (right), y from 1200 (top) to -200 (bottom). It keeps its picture
// between redraws. Its standard size is 551 x 361 pixels; shown larger, the
// logical coordinates stretch over it while marks, lines and texts keep
// their size in pixels, so that a larger picture shows more detail.
inline constexpr double kCanvasLeft = -200, kCanvasTop = 1200, kCanvasSpanX = 1500, kCanvasSpanY = 1400;
inline constexpr int kCanvasStdWidth = 551, kCanvasStdHeight = 361;
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void clear(Rgb background) = 0;
  virtual void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) = 0;
  // A solid line from (cx + dx1, cy + dy1) to (cx + dx2, cy + dy2) where the
  // offsets are logical units of the picture at its standard size: a mark
  // drawn around a point keeps its size in pixels on a larger picture.
  virtual void lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) {
    line(cx + dx1, cy + dy1, cx + dx2, cy + dy2, color, LineStyle::Solid);
  }
  // radius in x units of the picture at its standard size; outline drawn in
  // `outline`, inside filled with `fill`.
  virtual void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) = 0;
  // Text whose top-left corner is at (x, y).
  virtual void text(double x, double y, const std::string& s, const Font& font, Rgb color) = 0;
  // Saves the picture at 551 x 361 pixels, or at the size it is shown at:
  // BMP, PNG, SVG or JPEG chosen by `format` ("bmp", "png", "svg", "jpg").
  // A failure with the reason when it cannot be written.
  virtual Status save(const std::string& path, const std::string& format, bool atShownSize) = 0;
};

}  // namespace kx
