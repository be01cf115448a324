#pragma once
// The graph's drawing surface: QPainter on a QImage that keeps its picture
// between redraws, in the graph's logical coordinates.

#include <QImage>
#include <QLineF>
#include <memory>
#include <string>
#include <vector>

#include "app/Interfaces.h"

class QPainter;

namespace kx::platform {

class QtCanvas : public Canvas {
 public:
  // The picture is 551 x 361 device-independent pixels until it is given
  // another size; on a high-density screen the image holds devicePixelRatio
  // times as many pixels.
  static constexpr int kStandardWidth = kCanvasStdWidth, kStandardHeight = kCanvasStdHeight;
  explicit QtCanvas(double devicePixelRatio = 1.0);
  ~QtCanvas() override;
  void clear(Rgb background) override;
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override;
  void lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) override;
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override;
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override;
  Status save(const std::string& path, const std::string& format, bool atShownSize) override;
  // A new size in device-independent pixels (at least one by one). What was
  // drawn since the last clear is drawn again at the new size.
  void setPixelSize(int width, int height);
  QSize pixelSize() const { return {width_, height_}; }
  // The picture as it stands (every drawing call so far has landed in it).
  // Not const: a redraw that stopped short of the kept picture is settled
  // first, which draws the picture again.
  const QImage& image();
  // Logical coordinates of a point given in the picture's pixels.
  QPointF toLogical(QPointF pixel) const;
  // Grows whenever the picture changes: the window repaints the surface only
  // then. A redraw that repeats the picture as it stands leaves it alone.
  unsigned long long changeCount();
  // The part of the picture, in device-independent pixels, that may have
  // changed since the last call (the whole after a clear, a redraw from the
  // record or a new size): the window repaints only that.
  QRect takeChangedRect();

 private:
  // What has been drawn since the last clear, so that a vector copy of the
  // picture can be made.
  struct Recorded {
    enum Kind { Line, LineAround, Circle, Text } kind;
    double x1, y1, x2, y2;  // LineAround: the offsets from (ax, ay)
    Rgb color, fill;
    LineStyle style;
    std::string text;
    Font font;
    double ax = 0, ay = 0;
    friend bool operator==(const Recorded&, const Recorded&) = default;
  };
  QPainter& painter();
  void flushLines() const;
  void endPainting() const;
  static QLineF pixelLine(const Recorded& op, QSizeF size);
  const QImage& circleSprite(Rgb outline, Rgb fill, double radius);
  void record(Recorded op);
  // Draws one call onto the image, lines gathered in runs of one pen.
  void draw(const Recorded& op);
  // The picture drawn again from the record: the background, then each call.
  void redrawRecorded();
  // Ends the comparison of a redraw with the kept picture (see clear()).
  void finishFrame();
  static void paint(QPainter& p, const Recorded& op, QSizeF size);
  // The picture drawn anew at `size` from what was recorded (scaled from the
  // kept image when the record overflowed).
  void paintAt(QPainter& p, QSize size);
  QImage exportImage(bool atShownSize);
  // An image of the surface's size, not yet drawn on.
  QImage blankImage() const;

  QImage image_;
  int width_ = kStandardWidth, height_ = kStandardHeight;
  double dpr_;
  Rgb background_{255, 255, 255};
  std::vector<Recorded> recorded_;
  bool recordingOverflowed_ = false;
  mutable std::unique_ptr<QPainter> painter_;
  // Lines waiting to be drawn together, all in one colour and style.
  mutable std::vector<QLineF> pendingLines_;
  Rgb pendingColor_{};
  LineStyle pendingStyle_ = LineStyle::Solid;
  bool pendingAligned_ = false;
  struct Sprite {
    Rgb outline, fill;
    double radius;
    QImage image;
  };
  std::vector<Sprite> sprites_;
  unsigned long long changes_ = 0;
  // What was drawn on since takeChangedRect(), or the whole picture.
  void touch(const QRectF& r);
  QRectF touched_;
  bool touchedAll_ = true;
  // A redraw after a clear is first compared with the picture the image
  // holds (the record, kept as it is): calls it repeats are not drawn again,
  // and when it goes on past the kept picture only the new calls are drawn.
  // Anything else (a different call, a shorter picture) draws it whole from
  // the record of the calls it did repeat (the first matched_).
  bool continuing_ = false;
  std::size_t matched_ = 0;
  // Ends the record after the calls the redraw repeated and draws it whole.
  void redrawRepeated();
};

}  // namespace kx::platform
