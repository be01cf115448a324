#include "platform/QtCanvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>
#ifdef KATHRIX_HAVE_SVG
#include <QSvgGenerator>
#endif

#include "app/FileIO.h"
#include "report/PlotStyle.h"

namespace kx::platform {

namespace {

// The surface shows x -200..1300 and y 1200..-200 over its whole size.
constexpr int kStdWidth = kCanvasStdWidth;
constexpr int kStdHeight = kCanvasStdHeight;
constexpr double kLeft = kCanvasLeft, kTop = kCanvasTop, kSpanX = kCanvasSpanX, kSpanY = kCanvasSpanY;
// 96 dots per inch, so that point sizes come out as on the original surface.
constexpr int kDotsPerMeter = 3780;
// Enough for a few dozen kept full redraws; past it a vector copy holds
// the picture as an image instead.
constexpr std::size_t kMaxRecorded = 200000;
// Pixels per logical x unit of the picture at its standard size: a circle's
// radius keeps it whatever size the picture is shown at.
constexpr double kMarkScaleX = kStdWidth / kSpanX;

double toPixelX(double x, QSizeF size) { return (x - kLeft) * size.width() / kSpanX; }
double toPixelY(double y, QSizeF size) { return (kTop - y) * size.height() / kSpanY; }
// Line ends on pixel centres: one-pixel lines stay sharp, as on the original.
double snap(double p) { return std::floor(p) + 0.5; }

QFont qfont(const Font& f) {
  // A plot uses a few fonts for many texts: each is matched once, not at
  // every text of every redraw.
  struct Known {
    Font font;
    QFont q;
  };
  thread_local std::vector<Known> known;
  for (const Known& k : known)
    if (k.font == f) return k.q;
  // The family is asked for by name; where it is not installed the font
  // matching picks the nearest one of the same kind.
  report::InsertPlotFontSubstitutes();
  QFont q(QString::fromStdString(f.name));
  q.setStyleHint(QFont::SansSerif);
  q.setPointSizeF(f.size > 0 ? f.size : 8.25);
  q.setBold(f.bold);
  if (known.size() >= 32) known.clear();
  known.push_back({f, q});
  return q;
}

// The axis numbers and captions come back at every redraw with a new scale:
// each text is laid out once per font and then only drawn.
const QStaticText& staticText(const std::string& text, const Font& font) {
  thread_local std::unordered_map<std::string, QStaticText> known;
  std::string key = text;
  key += '\0';
  key += font.name;
  key += '\0';
  key += std::to_string(font.size);
  key += font.bold ? 'b' : 'n';
  const auto it = known.find(key);
  if (it != known.end()) return it->second;
  if (known.size() >= 1024) known.clear();
  QStaticText st(QString::fromStdString(text));
  st.setTextFormat(Qt::PlainText);
  st.setPerformanceHint(QStaticText::AggressiveCaching);
  return known.emplace(std::move(key), std::move(st)).first->second;
}

// A text laid out once draws the same pixels as one laid out at the draw on
// a picture of one pixel per unit; on a denser one the two place glyphs a
// fraction of a pixel apart, and the draw lays the text out.
bool OnePixelPerUnit(const QTransform& t) { return t.type() <= QTransform::TxTranslate; }

void prepare(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
}

}  // namespace

QtCanvas::QtCanvas(double devicePixelRatio)
    : dpr_(devicePixelRatio >= 1 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0) {
  image_ = blankImage();
  image_.fill(Qt::white);
}

QImage QtCanvas::blankImage() const {
  QImage image(static_cast<int>(std::lround(width_ * dpr_)), static_cast<int>(std::lround(height_ * dpr_)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr_);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  return image;
}

QtCanvas::~QtCanvas() { endPainting(); }

QPainter& QtCanvas::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    prepare(*painter_);
  }
  return *painter_;
}

void QtCanvas::flushLines() const {
  if (pendingLines_.empty()) return;
  QPainter& p = *painter_;
  // Lines along the pixel grid gain nothing from antialiasing (their ends
  // sit on pixel centres) and draw much faster without it.
  if (pendingAligned_) p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(report::ToQColor(pendingColor_), 1.0, report::ToPenStyle(pendingStyle_), Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawLines(pendingLines_.data(), static_cast<int>(pendingLines_.size()));
  if (pendingAligned_) p.setRenderHint(QPainter::Antialiasing, true);
  pendingLines_.clear();
}

void QtCanvas::endPainting() const {
  if (painter_) {
    flushLines();
    painter_->end();
    painter_.reset();
  }
}

const QImage& QtCanvas::image() {
  finishFrame();
  endPainting();
  return image_;
}

unsigned long long QtCanvas::changeCount() {
  finishFrame();
  return changes_;
}

void QtCanvas::record(Recorded op) {
  if (continuing_) {
    if (matched_ < recorded_.size() && recorded_[matched_] == op) {
      ++matched_;
      return;  // in the picture and in the record already
    }
    // Past the end of the kept picture the new calls are simply added (a run
    // of lines drawn in two calls gives the same pixels as in one).
    const bool continues = matched_ == recorded_.size();
    continuing_ = false;
    if (!continues) redrawRepeated();
  }
  ++changes_;
  draw(op);
  if (recordingOverflowed_) return;
  if (recorded_.size() >= kMaxRecorded) {
    recordingOverflowed_ = true;
    recorded_.clear();
    recorded_.shrink_to_fit();
    return;
  }
  recorded_.push_back(std::move(op));
}

void QtCanvas::draw(const Recorded& op) {
  QPainter& p = painter();
  // Runs of lines in one pen are drawn in one call: a picture is mostly
  // short segments, and each call has its own cost.
  const QSizeF size(width_, height_);
  const bool isLine = op.kind == Recorded::Line || op.kind == Recorded::LineAround;
  const QLineF line = isLine ? pixelLine(op, size) : QLineF();
  const bool aligned = line.x1() == line.x2() || line.y1() == line.y2();
  if (!pendingLines_.empty() && (!isLine || op.color != pendingColor_ || op.style != pendingStyle_ ||
                                 aligned != pendingAligned_ || pendingLines_.size() >= 4096))
    flushLines();
  if (isLine) {
    pendingColor_ = op.color;
    pendingStyle_ = op.style;
    pendingAligned_ = aligned;
    pendingLines_.push_back(line);
    // A one-pixel pen, antialiased: a pixel beyond each end and side.
    touch(QRectF(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2));
  } else if (op.kind == Recorded::Circle) {
    // Markers are many and small: each kind is drawn once and then copied.
    const QImage& sprite = circleSprite(op.color, op.fill, op.x2);
    const double side = sprite.width() / sprite.devicePixelRatio();
    const QPointF at(snap(toPixelX(op.x1, size)) - side / 2, snap(toPixelY(op.y1, size)) - side / 2);
    p.drawImage(at, sprite);
    touch(QRectF(at, QSizeF(side, side)).adjusted(-1, -1, 1, 1));
  } else {
    paint(p, op, size);
    touchedAll_ = true;  // a text's extent is the font's business
  }
}

void QtCanvas::touch(const QRectF& r) {
  if (!touchedAll_) touched_ = touched_.isNull() ? r : touched_.united(r);
}

QRect QtCanvas::takeChangedRect() {
  finishFrame();
  const QRect whole(0, 0, width_, height_);
  const QRect r = touchedAll_ ? whole : touched_.toAlignedRect().intersected(whole);
  touched_ = QRectF();
  touchedAll_ = false;
  return r;
}

void QtCanvas::redrawRecorded() {
  ++changes_;
  touchedAll_ = true;
  pendingLines_.clear();
  endPainting();
  image_.fill(report::ToQColor(background_));
  for (const Recorded& op : recorded_) draw(op);
}

void QtCanvas::finishFrame() {
  if (!continuing_) return;
  continuing_ = false;
  // A redraw shorter than the kept picture: the image shows more than it.
  if (matched_ < recorded_.size()) redrawRepeated();
}

void QtCanvas::redrawRepeated() {
  recorded_.erase(recorded_.begin() + static_cast<std::ptrdiff_t>(matched_), recorded_.end());
  redrawRecorded();
}

void QtCanvas::paint(QPainter& p, const Recorded& op, QSizeF size) {
  switch (op.kind) {
    case Recorded::Line:
    case Recorded::LineAround: {
      QPen pen(report::ToQColor(op.color), 1.0, report::ToPenStyle(op.style), Qt::FlatCap);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawLine(pixelLine(op, size));
      break;
    }
    case Recorded::Circle: {
      // The radius is in x units of the standard picture: round, and the
      // same size in pixels on a larger one.
      const double r = op.x2 * kMarkScaleX;
      p.setPen(QPen(report::ToQColor(op.color), 1.0));
      p.setBrush(report::ToQColor(op.fill));
      p.drawEllipse(QPointF(snap(toPixelX(op.x1, size)), snap(toPixelY(op.y1, size))), r, r);
      break;
    }
    case Recorded::Text: {
      p.setPen(report::ToQColor(op.color));
      p.setFont(qfont(op.font));
      // The position is the text's top-left corner.
      const QPointF at(toPixelX(op.x1, size), toPixelY(op.y1, size));
      if (OnePixelPerUnit(p.deviceTransform()) && op.text.find_first_of("\t\n\r") == std::string::npos) {
        p.drawStaticText(at, staticText(op.text, op.font));
      } else {
        p.drawText(QRectF(at.x(), at.y(), 4 * size.width(), size.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                   QString::fromStdString(op.text));
      }
      break;
    }
  }
}

void QtCanvas::paintAt(QPainter& p, QSize size) {
  if (recordingOverflowed_) {
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image());
    return;
  }
  p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), report::ToQColor(background_));
  // Within a redraw, what it has repeated of the kept picture so far.
  const std::size_t n = continuing_ ? matched_ : recorded_.size();
  for (std::size_t k = 0; k < n; ++k) paint(p, recorded_[k], size);
}

void QtCanvas::setPixelSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  finishFrame();
  endPainting();
  const QImage old = image_;
  width_ = width;
  height_ = height;
  image_ = blankImage();
  {
    QPainter p(&image_);
    prepare(p);
    if (recordingOverflowed_) {
      p.drawImage(QRectF(0, 0, width_, height_), old);
    } else {
      paintAt(p, pixelSize());
    }
  }
  ++changes_;
  touchedAll_ = true;
}

const QImage& QtCanvas::circleSprite(Rgb outline, Rgb fill, double radius) {
  for (const Sprite& sp : sprites_)
    if (sp.outline == outline && sp.fill == fill && sp.radius == radius) return sp.image;
  if (sprites_.size() >= 64) sprites_.clear();
  // A square of an odd number of pixels, the centre on the middle pixel's
  // centre, as a circle drawn at a snapped centre would sit.
  const double r = radius * kMarkScaleX;
  const int side = 2 * static_cast<int>(std::ceil(r + 1)) + 1;
  QImage img(static_cast<int>(std::lround(side * dpr_)), static_cast<int>(std::lround(side * dpr_)),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr_);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(report::ToQColor(outline), 1.0));
    p.setBrush(report::ToQColor(fill));
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), r, r);
  }
  sprites_.push_back({outline, fill, radius, std::move(img)});
  return sprites_.back().image;
}

QLineF QtCanvas::pixelLine(const Recorded& op, QSizeF size) {
  if (op.kind == Recorded::LineAround) {
    // The offsets are units of the standard picture: shrunk in proportion on
    // a larger one, so the mark keeps its size in pixels.
    const double fx = kStdWidth / size.width(), fy = kStdHeight / size.height();
    return {snap(toPixelX(op.ax + op.x1 * fx, size)), snap(toPixelY(op.ay + op.y1 * fy, size)),
            snap(toPixelX(op.ax + op.x2 * fx, size)), snap(toPixelY(op.ay + op.y2 * fy, size))};
  }
  return {snap(toPixelX(op.x1, size)), snap(toPixelY(op.y1, size)), snap(toPixelX(op.x2, size)),
          snap(toPixelY(op.y2, size))};
}

void QtCanvas::clear(Rgb background) {
  finishFrame();
  if (!recordingOverflowed_ && background == background_ && !recorded_.empty()) {
    // Most redraws repeat the picture and add to it (a run adds a point to a
    // curve): the calls that follow are compared with it as they come, and
    // only what goes beyond it is drawn.
    endPainting();
    matched_ = 0;
    continuing_ = true;
    return;
  }
  ++changes_;
  touchedAll_ = true;
  pendingLines_.clear();  // covered by the clear anyway
  endPainting();
  image_.fill(report::ToQColor(background));
  background_ = background;
  recorded_.clear();
  recordingOverflowed_ = false;
}

void QtCanvas::line(double x1, double y1, double x2, double y2, Rgb color, LineStyle style) {
  record({Recorded::Line, x1, y1, x2, y2, color, {}, style, {}, {}});
}

void QtCanvas::lineAround(double cx, double cy, double dx1, double dy1, double dx2, double dy2, Rgb color) {
  Recorded op{Recorded::LineAround, dx1, dy1, dx2, dy2, color, {}, LineStyle::Solid, {}, {}};
  op.ax = cx;
  op.ay = cy;
  record(std::move(op));
}

void QtCanvas::circle(double cx, double cy, double radius, Rgb outline, Rgb fill) {
  record({Recorded::Circle, cx, cy, radius, 0, outline, fill, LineStyle::Solid, {}, {}});
}

void QtCanvas::text(double x, double y, const std::string& s, const Font& font, Rgb color) {
  record({Recorded::Text, x, y, 0, 0, color, {}, LineStyle::Solid, s, font});
}

QImage QtCanvas::exportImage(bool atShownSize) {
  const QSize size = atShownSize ? pixelSize() : QSize(kStdWidth, kStdHeight);
  const QImage& img = image();
  QImage out;
  if (img.size() == size) {
    out = img.copy();
  } else if (size == pixelSize() || recordingOverflowed_) {
    // Only the pixels are known: the image at its size in the file.
    out = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else {
    // Drawn anew at the size asked for, so that texts and marks keep their
    // sizes rather than shrinking with the picture.
    out = QImage(size, QImage::Format_RGB32);
    QPainter p(&out);
    prepare(p);
    paintAt(p, size);
  }
  out.setDevicePixelRatio(1.0);
  out.setDotsPerMeterX(kDotsPerMeter);
  out.setDotsPerMeterY(kDotsPerMeter);
  return out;
}

Status QtCanvas::save(const std::string& path, const std::string& format, bool atShownSize) {
  if (format != "bmp" && format != "png" && format != "svg" && format != "jpg")
    return Fail("unknown picture format \"" + format + "\"");
#ifndef KATHRIX_HAVE_SVG
  if (format == "svg") return Fail("this build cannot write SVG files");
#endif
  // Encoded in memory, then saved the way every file of the program is: whole
  // or not at all, through a link to its file, into a FIFO or device as it is.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool encoded = false;
  if (format == "svg") {
#ifdef KATHRIX_HAVE_SVG
    const QSize size = atShownSize ? pixelSize() : QSize(kStdWidth, kStdHeight);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(96);
    svg.setTitle("Kathrix plot");
    QPainter p;
    if (p.begin(&svg)) {
      prepare(p);
      paintAt(p, size);
      encoded = p.end();
    }
#endif
  } else {
    const char* kind = format == "bmp" ? "BMP" : format == "png" ? "PNG" : "JPG";
    // JPEG at a high quality: the plot is thin lines and small text.
    encoded = exportImage(atShownSize).save(&buffer, kind, format == "jpg" ? 95 : -1);
  }
  buffer.close();
  if (!encoded) return Fail("the picture could not be encoded as " + format);
  return WriteFileAtomically(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QPointF QtCanvas::toLogical(QPointF p) const {
  return {kLeft + p.x() * kSpanX / width_, kTop - p.y() * kSpanY / height_};
}

}  // namespace kx::platform
