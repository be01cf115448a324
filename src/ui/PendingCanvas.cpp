// Placeholder until the real canvas lands; delete this file when it does.
#include "ui/QtCanvas.h"

namespace kx::ui {
QtCanvas::QtCanvas(double) : image_(551, 361, QImage::Format_RGB32) { image_.fill(Qt::white); }
void QtCanvas::clear(Rgb bg) { image_.fill(QColor(bg.r, bg.g, bg.b)); }
void QtCanvas::line(double, double, double, double, Rgb, LineStyle) {}
void QtCanvas::circle(double, double, double, Rgb, Rgb) {}
void QtCanvas::text(double, double, const std::string&, const Font&, Rgb) {}
bool QtCanvas::save(const std::string&, const std::string&, std::string& error) {
  error = "not available";
  return false;
}
QPointF QtCanvas::toLogical(QPointF p) {
  return {-200 + p.x() * 1500.0 / 551.0, 1200 - p.y() * 1400.0 / 361.0};
}
}  // namespace kx::ui
