#pragma once
// The graph's drawing surface on a page: the graph's logical coordinates
// (x -200..1300, y 1200..-200) mapped onto a rectangle of a QPainter's
// device, drawn as vectors at the device's resolution. The picture is laid
// out as on a screen surface of `pictureSize` pixels (1/96 inch each), then
// scaled as a whole to the rectangle: texts, marks and lines keep their
// proportions to the plot as the screen shows them.

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <string>

#include "app/Interfaces.h"

namespace kx::report {

class PageCanvas : public Canvas {
 public:
  // `area` in device units of `painter`, whose device has `deviceDpi` dots
  // per inch.
  PageCanvas(QPainter& painter, QRectF area, QSizeF pictureSize, double deviceDpi);
  void clear(Rgb background) override;
  void line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) override;
  void lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) override;
  void circle(double cx, double cy, double radius, Rgb outline, Rgb fill) override;
  void text(double x, double y, const std::string& s, const Font& font, Rgb color) override;
  // A page is no picture file: refused.
  Status save(const std::string& path, const std::string& format, bool atShownSize) override;

  // The device point of a logical point.
  QPointF toDevice(double x, double y) const;
  QRectF area() const { return area_; }

 private:
  QPainter& p_;
  QRectF area_;
  QSizeF picture_;
  double unit_;  // device units per picture pixel
  double dpi_;
};

// The font a canvas font is drawn in on a page: the plot's fonts by name,
// where they are not installed the nearest installed ones of their kind.
QFont PlotFont(const Font& f);

}  // namespace kx::report
