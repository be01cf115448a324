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

namespace kx::ui {

class QtCanvas : public Canvas {
 public:
  // The picture is 551 x 361 device-independent pixels; on a high-density
  // screen the image holds devicePixelRatio times as many pixels.
  explicit QtCanvas(double devicePixelRatio = 1.0);
  ~QtCanvas() override;
  void clear(Rgb background) override;
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override;
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override;
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override;
  bool save(const std::string& path, const std::string& format, std::string& error) override;
  // The picture as it stands (every drawing call so far has landed in it).
  const QImage& image() const;
  // Logical coordinates of a point given in the widget's pixels (551 x 361).
  static QPointF toLogical(QPointF pixel);
  // Grows with every drawing call: the window repaints the surface only when
  // the picture has changed.
  unsigned long long changeCount() const { return changes_; }

 private:
  // What has been drawn since the last clear, so that a vector copy of the
  // picture can be made.
  struct Recorded {
    enum Kind { Line, Circle, Text } kind;
    double x1, y1, x2, y2;
    Rgb color, fill;
    LineStyle style;
    std::string text;
    Font font;
  };
  QPainter& painter();
  void flushLines() const;
  void endPainting() const;
  static QLineF pixelLine(const Recorded& op);
  const QImage& circleSprite(Rgb outline, Rgb fill, double radius);
  void record(Recorded op);
  static void paint(QPainter& p, const Recorded& op);
  QImage exportImage() const;

  QImage image_;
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
};

}  // namespace kx::ui
