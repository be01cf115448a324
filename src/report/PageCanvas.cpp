#include "report/PageCanvas.h"

#include <QFont>
#include <QPen>
#include <QString>

#include "report/PlotStyle.h"

namespace kx::report {

namespace {

// The logical coordinates over the whole picture and its standard size.
constexpr double kLeft = kCanvasLeft, kTop = kCanvasTop, kSpanX = kCanvasSpanX, kSpanY = kCanvasSpanY;
constexpr double kStdWidth = kCanvasStdWidth, kStdHeight = kCanvasStdHeight;
// Picture pixels per logical x unit of the standard picture: a mark's size.
constexpr double kMarkScaleX = kStdWidth / kSpanX;
// Point sizes of the plot's fonts are meant at 96 pixels per inch.
constexpr double kPictureDpi = 96;

}  // namespace

QFont PlotFont(const Font& f) {
  InsertPlotFontSubstitutes();
  QFont q(QString::fromStdString(f.name));
  q.setStyleHint(QFont::SansSerif);
  q.setPointSizeF(f.size > 0 ? f.size : 8.25);
  q.setBold(f.bold);
  // Letters, not ligatures: the plot's texts come out of the document as typed.
  q.setStyleStrategy(QFont::PreferNoShaping);
  return q;
}

PageCanvas::PageCanvas(QPainter& painter, QRectF area, QSizeF pictureSize, double deviceDpi)
    : p_(painter),
      area_(area),
      picture_(pictureSize),
      unit_(area.width() / pictureSize.width()),
      dpi_(deviceDpi) {}

QPointF PageCanvas::toDevice(double x, double y) const {
  return {area_.left() + (x - kLeft) * area_.width() / kSpanX,
          area_.top() + (kTop - y) * area_.height() / kSpanY};
}

void PageCanvas::clear(Rgb background) { p_.fillRect(area_, ToQColor(background)); }

void PageCanvas::line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) {
  p_.setPen(QPen(ToQColor(color), unit_, ToPenStyle(style), Qt::FlatCap));
  p_.setBrush(Qt::NoBrush);
  p_.drawLine(toDevice(x1, y1), toDevice(x2, y2));
}

void PageCanvas::lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) {
  // Offsets in units of the standard picture: a mark keeps its size in
  // picture pixels on a picture of another size.
  const double fx = kStdWidth / picture_.width(), fy = kStdHeight / picture_.height();
  p_.setPen(QPen(ToQColor(color), unit_, Qt::SolidLine, Qt::FlatCap));
  p_.setBrush(Qt::NoBrush);
  p_.drawLine(toDevice(cx + dx1 * fx, cy + dy1 * fy), toDevice(cx + dx2 * fx, cy + dy2 * fy));
}

void PageCanvas::circle(double cx, double cy, double radius, Rgb outline, Rgb fill) {
  const double r = radius * kMarkScaleX * unit_;
  p_.setPen(QPen(ToQColor(outline), unit_));
  p_.setBrush(ToQColor(fill));
  p_.drawEllipse(toDevice(cx, cy), r, r);
}

void PageCanvas::text(double x, double y, const std::string& s, const Font& font, Rgb color) {
  QFont q = PlotFont(font);
  // A point of the picture is 96/72 picture pixels, each unit_ device units.
  q.setPointSizeF(q.pointSizeF() * kPictureDpi * unit_ / dpi_);
  p_.setFont(q);
  p_.setPen(ToQColor(color));
  const QPointF at = toDevice(x, y);
  p_.drawText(QRectF(at.x(), at.y(), 4 * area_.width(), area_.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
              QString::fromStdString(s));
}

Status PageCanvas::save(const std::string&, const std::string&, bool) {
  return Fail("a report page is not saved as a picture");
}

}  // namespace kx::report
