#pragma once
// The graph's drawing surface: QPainter on a QImage that keeps its picture
// between redraws, in the graph's logical coordinates.

#include <QImage>

#include "app/Interfaces.h"

namespace kx::ui {

class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(double devicePixelRatio = 1.0);
  void clear(Rgb background) override;
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override;
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override;
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override;
  bool save(const std::string& path, const std::string& format, std::string& error) override;
  const QImage& image() const { return image_; }
  // Logical coordinates of a point given in the widget's pixels (551 x 361).
  static QPointF toLogical(QPointF pixel);

 private:
  QImage image_;
};

}  // namespace kx::ui
