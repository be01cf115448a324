#include "ui/QtCanvas.h"

#include <QFont>
#include <QPainter>
#include <QSaveFile>
#include <cmath>
#ifdef KATHRIX_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace kx::ui {

namespace {

// The surface: 551 x 361 pixels showing x -200..1300 and y 1200..-200.
constexpr int kWidth = 551;
constexpr int kHeight = 361;
constexpr double kLeft = -200, kTop = 1200, kSpanX = 1500, kSpanY = 1400;
// 96 dots per inch, so that point sizes come out as on the original surface.
constexpr int kDotsPerMeter = 3780;
// Enough for a few dozen kept full redraws; past it a vector copy holds
// the picture as an image instead.
constexpr std::size_t kMaxRecorded = 200000;

double toPixelX(double x) { return (x - kLeft) * kWidth / kSpanX; }
double toPixelY(double y) { return (kTop - y) * kHeight / kSpanY; }
// Line ends on pixel centres: one-pixel lines stay sharp, as on the original.
double snap(double p) { return std::floor(p) + 0.5; }

QColor qcolor(Rgb c) { return QColor(c.r, c.g, c.b); }

Qt::PenStyle penStyle(LineStyle s) {
  switch (s) {
    case LineStyle::Dot:
      return Qt::DotLine;
    case LineStyle::Dash:
      return Qt::DashLine;
    case LineStyle::DashDot:
      return Qt::DashDotLine;
    case LineStyle::Solid:
      break;
  }
  return Qt::SolidLine;
}

// Where the named fonts are not installed, the nearest ones in width and
// kind: the plot's margins were laid out for the narrow "MS Sans Serif".
void insertSubstitutes() {
  static const bool done = [] {
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                                 "Helvetica", "Nimbus Sans", "DejaVu Sans Condensed"});
    QFont::insertSubstitutions("Comic Sans Ms", {"Comic Sans MS", "Comic Neue", "Comic Relief", "Arial",
                                                 "Liberation Sans", "DejaVu Sans"});
    return true;
  }();
  (void)done;
}

QFont qfont(const Font& f) {
  // The family is asked for by name; where it is not installed the font
  // matching picks the nearest one of the same kind.
  insertSubstitutes();
  QFont q(QString::fromStdString(f.name));
  q.setStyleHint(QFont::SansSerif);
  q.setPointSizeF(f.size > 0 ? f.size : 8.25);
  q.setBold(f.bold);
  return q;
}

void prepare(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
}

}  // namespace

QtCanvas::QtCanvas(double devicePixelRatio)
    : dpr_(devicePixelRatio >= 1 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0) {
  image_ = QImage(static_cast<int>(std::lround(kWidth * dpr_)), static_cast<int>(std::lround(kHeight * dpr_)),
                  QImage::Format_RGB32);
  image_.setDevicePixelRatio(dpr_);
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  image_.fill(Qt::white);
}

QtCanvas::~QtCanvas() { endPainting(); }

QPainter& QtCanvas::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    prepare(*painter_);
  }
  return *painter_;
}

void QtCanvas::endPainting() const {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

const QImage& QtCanvas::image() const {
  endPainting();
  return image_;
}

void QtCanvas::record(Recorded op) {
  paint(painter(), op);
  if (recordingOverflowed_) return;
  if (recorded_.size() >= kMaxRecorded) {
    recordingOverflowed_ = true;
    recorded_.clear();
    recorded_.shrink_to_fit();
    return;
  }
  recorded_.push_back(std::move(op));
}

void QtCanvas::paint(QPainter& p, const Recorded& op) {
  switch (op.kind) {
    case Recorded::Line: {
      QPen pen(qcolor(op.color), 1.0, penStyle(op.style), Qt::FlatCap);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(snap(toPixelX(op.x1)), snap(toPixelY(op.y1))),
                 QPointF(snap(toPixelX(op.x2)), snap(toPixelY(op.y2))));
      break;
    }
    case Recorded::Circle: {
      // The radius is in x units, so the circle is round on the surface.
      const double r = op.x2 * kWidth / kSpanX;
      p.setPen(QPen(qcolor(op.color), 1.0));
      p.setBrush(qcolor(op.fill));
      p.drawEllipse(QPointF(toPixelX(op.x1), toPixelY(op.y1)), r, r);
      break;
    }
    case Recorded::Text: {
      p.setPen(qcolor(op.color));
      p.setFont(qfont(op.font));
      // The position is the text's top-left corner.
      p.drawText(QRectF(toPixelX(op.x1), toPixelY(op.y1), 4 * kWidth, kHeight),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                 QString::fromStdString(op.text));
      break;
    }
  }
}

void QtCanvas::clear(Rgb background) {
  endPainting();
  image_.fill(qcolor(background));
  background_ = background;
  recorded_.clear();
  recordingOverflowed_ = false;
}

void QtCanvas::line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) {
  record({Recorded::Line, x1, y1, x2, y2, color, {}, style, {}, {}});
}

void QtCanvas::circle(double cx, double cy, double radius, Rgb outline, Rgb fill) {
  record({Recorded::Circle, cx, cy, radius, 0, outline, fill, LineStyle::Solid, {}, {}});
}

void QtCanvas::text(double x, double y, const std::string& s, const Font& font, Rgb color) {
  record({Recorded::Text, x, y, 0, 0, color, {}, LineStyle::Solid, s, font});
}

QImage QtCanvas::exportImage() const {
  const QImage& img = image();
  QImage out = img.size() == QSize(kWidth, kHeight)
                   ? img.copy()
                   : img.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  out.setDevicePixelRatio(1.0);
  out.setDotsPerMeterX(kDotsPerMeter);
  out.setDotsPerMeterY(kDotsPerMeter);
  return out;
}

bool QtCanvas::save(const std::string& path, const std::string& format, std::string& error) {
  if (format != "bmp" && format != "png" && format != "svg") {
    error = "unknown picture format \"" + format + "\"";
    return false;
  }
#ifndef KATHRIX_HAVE_SVG
  if (format == "svg") {
    error = "this build cannot write SVG files";
    return false;
  }
#endif
  // Written beside the target and renamed over it: a failed save leaves an
  // existing file as it was.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString().toStdString();
    return false;
  }
  bool encoded = false;
  if (format == "svg") {
#ifdef KATHRIX_HAVE_SVG
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(QSize(kWidth, kHeight));
    svg.setViewBox(QRect(0, 0, kWidth, kHeight));
    svg.setResolution(96);
    svg.setTitle("Kathrix plot");
    QPainter p;
    if (p.begin(&svg)) {
      prepare(p);
      if (recordingOverflowed_) {
        p.drawImage(QRectF(0, 0, kWidth, kHeight), image());
      } else {
        p.fillRect(QRectF(0, 0, kWidth, kHeight), qcolor(background_));
        for (const Recorded& op : recorded_) paint(p, op);
      }
      encoded = p.end();
    }
#endif
  } else {
    encoded = exportImage().save(&file, format == "bmp" ? "BMP" : "PNG");
  }
  if (!encoded) {
    file.cancelWriting();
    error = "the picture could not be encoded as " + format;
    return false;
  }
  if (!file.commit()) {
    error = file.errorString().toStdString();
    return false;
  }
  return true;
}

QPointF QtCanvas::toLogical(QPointF p) {
  return {kLeft + p.x() * kSpanX / kWidth, kTop - p.y() * kSpanY / kHeight};
}

}  // namespace kx::ui
