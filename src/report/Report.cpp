/*
 * Lays out tube data sheets and matched-set certificates with a QPainter, into a PDF held in
 * memory or onto a paged device the caller passes. Both routes start the painter and hand it to
 * PaintTubes or PaintSets, which build one Pages for the document and call section functions that
 * draw at pg.y and move it down. Graphs come from restoring a record into a Scratch and letting
 * DrawPicture draw through the canvas the scratch points to. A page needs begin before its
 * content, and the last page of a sheet needs end, because end draws the watermark.
 */
#include "report/Report.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "export/DataReader.h"
#include "graph/PlotRenderer.h"
#include "program/Startup.h"
#include "report/PageCanvas.h"
#include "report/PaintOn.h"
#include "report/Scratch.h"

namespace kx::report {

namespace {

using library::RecordKind;
using library::TubeRecord;

// The page's text face: installed with the program's fonts, embedded in the
// document as a subset.
const char* const kFace = "DejaVu Sans";
// The resolution the PDF's coordinates are written at: fine enough that no
// line or glyph position visibly rounds.
constexpr int kPdfDpi = 600;
// Pdf passes the first to the painting functions, the two functions for a caller's device pass the
// second. Both are measured from the edge of the area the device reports as drawable.
constexpr double kPdfMarginMm = 15, kPrinterMarginMm = 6;
// The plot is laid out as a screen picture of this many pixels (a little
// larger than the window's standard picture, for more detail), then drawn as
// vectors over the page's width.
constexpr double kPictureWidth = 620, kPictureHeight = 620.0 * 361 / 551;
// A data sheet's plot leaves room for the figures on the first page.
constexpr double kSheetPlotShare = 0.86;
const QColor kInk(0, 0, 0), kGrey(90, 90, 90), kRule(150, 150, 150), kShade(232, 236, 242);
// Over the page's content, which stays readable through it.
const QColor kWatermark(230, 0, 0, 45);
// The tubes of a set, each in its own colour on the plot and in the table.
constexpr Rgb kSetColors[] = {{200, 0, 0},   {0, 60, 220},  {0, 140, 0},
                              {170, 0, 170}, {0, 140, 150}, {220, 120, 0}};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A figure the record lacks prints as "-", so a missing value cannot be read as zero.
std::string Figure(const std::optional<double>& v) { return v ? ShortForm(*v) : "-"; }

// A figure in a table of several tubes: three decimals.
std::string Rounded(const std::optional<double>& v) {
  // 1.23456 becomes 1234.56, rounds to 1235 and prints from 1.235; a missing figure is "-" here
  // too.
  return v ? ShortForm(std::round(*v * 1000) / 1000) : "-";
}

std::string Trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// The index comes from a stored choice in the set-up; one that is negative or past the list's end
// prints "?" and the array is not read.
template <std::size_t N>
std::string ListText(const char* const (&list)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? list[index] : "?";
}

std::string Volts(double v) { return ShortForm(v) + " V"; }

// The pages of one document: the painter, the content rectangle, and where
// the next block goes. Every new page is decorated by the document's own
// `decorate` (watermark, running head, foot).
class Pages {
 public:
  // Measures the content rectangle but starts no page: the page number stays 0 until the first
  // begin. The rectangle is fixed here for the whole document, so the device's page size must
  // already be set.
  Pages(QPainter& p, QPagedPaintDevice& device, double marginMm)
      : p_(p), device_(device), dpi_(device.logicalDpiY()) {
    const double m = mm(marginMm);
    content_ = QRectF(m, m, device.width() - 2 * m, device.height() - 2 * m);
    y = content_.top();
  }
  // Millimetres to device units by the device's own resolution: at 600 dots per inch a 15 mm
  // margin is 15 * 600 / 25.4, about 354 units. Sizes given this way come out equal on a PDF and
  // on a printer.
  double mm(double v) const { return v * dpi_ / 25.4; }
  double dpi() const { return dpi_; }
  const QRectF& content() const { return content_; }
  QPainter& painter() { return p_; }
  // Counts through the whole document, since one Pages serves all its sheets; it does not restart
  // with a new sheet.
  int pageNumber() const { return page_; }
  // Room left above the foot.
  double room() const { return content_.bottom() - mm(8) - y; }

  // The first page of the document or a new one: `decorate` draws under
  // what the page will hold, `overlay` over it once the page is full.
  void begin(const std::function<void()>& decorate, const std::function<void()>& overlay = {}) {
    // The overlay of the page just filled has to be drawn before newPage, or it would land on the
    // following one.
    end();
    // The started painter already stands on the device's first page, so only later calls ask for a
    // new one; otherwise the document would open with a blank sheet.
    if (started_) device_.newPage();
    decorate_ = decorate;
    overlay_ = overlay;
    started_ = true;
    // Counted before decorate runs, because the foot drawn there prints the number. The position
    // is reset before it as well, since decorate may move y below a line it adds at the top.
    ++page_;
    y = content_.top();
    if (decorate_) decorate_();
  }
  // The page as it stands is done.
  void end() {
    if (overlay_) overlay_();
    // Cleared once drawn, so a second end on the same page adds nothing. PaintTubes and PaintSets
    // end each sheet themselves, and the next begin calls end again.
    overlay_ = {};
  }
  // A new page when the block of height h does not fit.
  void ensure(double h) {
    // A block higher than a whole page still gets just one new page and then runs past the foot's
    // margin; there is no loop that would keep turning pages.
    if (room() < h) {
      // A copy is needed: begin takes its arguments by reference and calls end first, which
      // empties overlay_. Passing the member itself would leave the new page without its
      // watermark.
      const auto overlay = overlay_;
      begin(decorate_, overlay);
    }
  }

  QFont font(double pt, bool bold = false) const {
    QFont f(kFace);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pt);
    f.setBold(bold);
    // No ligatures: a label or a word of the sheet must come out of the
    // document as its letters ("fi", not one glyph), for searching and copying.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
  }
  // Measured against the device, so the result is in the same units as y and the content rectangle
  // and not in screen pixels.
  double lineHeight(const QFont& f) const { return QFontMetricsF(f, &device_).height(); }
  double textWidth(const QFont& f, const QString& s) const {
    return QFontMetricsF(f, &device_).horizontalAdvance(s);
  }
  // One line of text with its top-left corner at (x, top).
  void text(double x, double top, const QString& s, const QFont& f, const QColor& c = kInk, double width = 0,
            int align = Qt::AlignLeft) {
    p_.setFont(f);
    p_.setPen(c);
    const double w = width > 0 ? width : content_.right() - x;
    p_.drawText(QRectF(x, top, w, lineHeight(f)), align | Qt::AlignTop | Qt::TextSingleLine, s);
  }
  // A paragraph over the content's width; returns its height.
  double paragraph(const QString& s, const QFont& f, const QColor& c = kInk) {
    p_.setFont(f);
    p_.setPen(c);
    const QRectF box(content_.left(), y, content_.width(), content_.height());
    // The wrapped height is measured first, so that the whole paragraph moves to a new page when
    // it does not fit. ensure may change y, which is why the drawing rectangle is built afresh
    // instead of reusing the box.
    const QRectF used = p_.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
    ensure(used.height());
    p_.drawText(QRectF(content_.left(), y, content_.width(), used.height() + 1),
                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
    y += used.height();
    return used.height();
  }
  void heading(const std::string& s) {
    const QFont f = font(11, true);
    // Asks for four lines' height although the heading uses about one, so that a heading is not
    // left alone at the foot of a page with its section on the next.
    ensure(lineHeight(f) * 4);
    y += mm(3);
    text(content_.left(), y, Q(s), f);
    y += lineHeight(f) + mm(0.6);
    p_.setPen(QPen(kRule, mm(0.25)));
    p_.drawLine(QPointF(content_.left(), y), QPointF(content_.right(), y));
    y += mm(1.2);
  }
  // Draws at y without moving it; the caller adds the space below.
  void rule() {
    p_.setPen(QPen(kRule, mm(0.25)));
    p_.drawLine(QPointF(content_.left(), y), QPointF(content_.right(), y));
  }
  // A table: the first row its head (shaded, bold) when `head`; column
  // widths in parts of the content's width. Cells' colours optional.
  void table(const std::vector<std::vector<std::string>>& rows, const std::vector<double>& parts, bool head,
             const std::vector<QColor>& rowColors = {}) {
    const QFont plain = font(9), bold = font(9, true);
    const double h = lineHeight(plain) * 1.35, pad = mm(1.2);
    double total = 0;
    // The parts are relative weights and need not sum to 100: each column gets its part over the
    // total of the content's width.
    for (double part : parts) total += part;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The first row asks for room for up to three rows, so a head is not parted from the first
      // rows under it. Later rows ask for one each, and a long table may break between any two of
      // them; the head is not drawn again after a break.
      ensure(h * (r == 0 ? std::min<double>(3, static_cast<double>(rows.size())) : 1));
      const bool isHead = head && r == 0;
      if (isHead) p_.fillRect(QRectF(content_.left(), y, content_.width(), h), kShade);
      double x = content_.left();
      // Stops at the shorter of row and parts: a row with fewer cells leaves its right side blank,
      // and cells beyond the given columns are not drawn.
      for (std::size_t c = 0; c < rows[r].size() && c < parts.size(); ++c) {
        const double w = content_.width() * parts[c] / total;
        QColor color = kInk;
        // rowColors is indexed like rows, the head included, so a table with a head needs an entry
        // for it. An invalid QColor keeps the normal ink, and only the first cell of a row is
        // coloured.
        if (c == 0 && r < rowColors.size() && rowColors[r].isValid()) color = rowColors[r];
        // Without a head the cells are taken as label, value, label, value, and the even columns,
        // the labels, are bold. With a head only that first row is bold.
        p_.setFont(isHead || (c % 2 == 0 && !head) ? bold : plain);
        p_.setPen(color);
        p_.drawText(QRectF(x + pad, y, w - 2 * pad, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    Q(rows[r][c]));
        x += w;
      }
      y += h;
      p_.setPen(QPen(QColor(210, 210, 210), mm(0.15)));
      p_.drawLine(QPointF(content_.left(), y), QPointF(content_.right(), y));
    }
    y += mm(1);
  }

  // The top of the next block, in device units. It is open to the section functions, which read
  // and advance it directly; whoever draws without text-flow helpers must add the height used, or
  // the next block overprints it.
  double y = 0;

 private:
  QPainter& p_;
  QPagedPaintDevice& device_;
  double dpi_;
  QRectF content_;
  int page_ = 0;
  bool started_ = false;
  // Both are kept beyond the call to begin: decorate_ runs again for every page that ensure
  // starts, overlay_ runs when the page ends. Whatever they capture by reference must outlive
  // those pages.
  std::function<void()> decorate_, overlay_;
};

void Watermark(Pages& pg) {
  QPainter& p = pg.painter();
  p.save();
  const QRectF c = pg.content();
  // With the origin at the content's centre, the rotation turns the word about the middle of the
  // page, and a rectangle from -w/2 and -h/2 centres it. The save and restore around this keep the
  // rotated coordinates from reaching later drawing.
  p.translate(c.center());
  p.rotate(-35);
  QFont f = pg.font(84, true);
  p.setFont(f);
  p.setPen(kWatermark);
  const double w = pg.textWidth(f, "SIMULATED"), h = pg.lineHeight(f);
  p.drawText(QRectF(-w / 2 - pg.mm(5), -h / 2, w + pg.mm(10), h), Qt::AlignCenter, "SIMULATED");
  p.restore();
}

// Sits on the content's bottom edge, inside the 8 mm that Pages::room withholds from blocks, so
// body text that went through ensure does not run into it. It uses absolute positions and leaves y
// unchanged.
void Foot(Pages& pg, const std::string& what) {
  const QFont f = pg.font(7.5);
  const double top = pg.content().bottom() - pg.lineHeight(f);
  const QString made = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm") + " UTC";
  pg.text(pg.content().left(), top, Q("Kathrix " + ProgramVersion() + " - " + what + " - made ") + made, f,
          kGrey);
  pg.text(pg.content().left(), top, QString("page %1").arg(pg.pageNumber()), f, kGrey, pg.content().width(),
          Qt::AlignRight);
}

// The plot's area on the page at the current position: the content's width,
// the picture's proportions.
QRectF PlotArea(Pages& pg, double widthShare = 1.0) {
  // On A4 with the PDF margin the content is 180 mm wide; a share of 0.86 gives a plot 154.8 mm
  // wide and, by the picture's 361/551 proportion, about 101.4 mm high.
  const double w = pg.content().width() * widthShare;
  const double h = w * kPictureHeight / kPictureWidth;
  // Must come before the rectangle is built: it can start a new page and so change pg.y.
  pg.ensure(h + pg.mm(2));
  const QRectF area(pg.content().left() + (pg.content().width() - w) / 2, pg.y, w, h);
  pg.y += h + pg.mm(2);
  return area;
}

// The record's graph drawn by the graph's renderer onto the page.
void DrawRecordPlot(Pages& pg, Scratch& scratch, QRectF area) {
  // The canvas lives only for this call. The scratch is pointed at it just for DrawPicture and
  // then back to null, so that its canvas keeps no pointer to a destroyed object.
  PageCanvas canvas(pg.painter(), area, QSizeF(kPictureWidth, kPictureHeight), pg.dpi());
  pg.painter().save();
  // Marks or curves reaching beyond the plot's rectangle are cut off there instead of running into
  // the text around it. The border is drawn after the restore, outside the clip, so its outer half
  // is not lost.
  pg.painter().setClipRect(area);
  scratch.canvas.point(&canvas);
  DrawPicture(scratch.app);
  scratch.canvas.point(nullptr);
  pg.painter().restore();
  pg.painter().setPen(QPen(kRule, pg.mm(0.2)));
  pg.painter().setBrush(Qt::NoBrush);
  pg.painter().drawRect(area);
}

// Draws label and value at the current line without advancing, so the header can place two fields
// side by side and then add one row height for both.
void Field(Pages& pg, double x, double labelWidth, const std::string& label, const std::string& value,
           const QColor& valueColor = kInk) {
  const QFont lf = pg.font(9), vf = pg.font(9, true);
  pg.text(x, pg.y, Q(label), lf, kGrey, labelWidth);
  pg.text(x + labelWidth, pg.y, Q(value), vf, valueColor);
}

std::string KindText(const TubeRecord& r) {
  switch (r.kind) {
    case RecordKind::TriodeQuickTest:
      return "triode quick test";
    case RecordKind::PentodeQuickTest:
      return "pentode quick test";
    case RecordKind::Curves:
      break;
  }
  return "family of curves";
}

std::string SourceText(const std::string& source) {
  // Three cases are told apart: no source recorded, a simulated source, which is spelled out as
  // such, and anything else, which is given as the instrument's connection.
  if (source.empty()) return "not recorded";
  if (library::IsSimulatedSource(source)) return source + " - SIMULATED DATA, no tube was measured";
  return "instrument on " + source;
}

// The first entry of that name wins; a name the record does not hold gives an empty text, which
// the quick-test table turns into "-".
std::string QuickTestText(const TubeRecord& r, const std::string& name) {
  for (const auto& q : r.quickTest)
    if (q.name == name) return q.text;
  return {};
}

void TubeHeader(Pages& pg, const TubeRecord& r) {
  const QFont small = pg.font(8), big = pg.font(22, true), mid = pg.font(14);
  pg.text(pg.content().left(), pg.y, "TUBE DATA SHEET", pg.font(8, true), kGrey);
  // A record without a positive id prints no number; the line then carries the left text alone.
  if (r.id > 0)
    pg.text(pg.content().left(), pg.y, Q("library record " + std::to_string(r.id)), small, kGrey,
            pg.content().width(), Qt::AlignRight);
  pg.y += pg.lineHeight(small) + pg.mm(1);
  const std::string type = r.tube.empty() ? "(tube type not given)" : r.tube;
  pg.text(pg.content().left(), pg.y, Q(type), big);
  const double typeWidth = pg.textWidth(big, Q(type));
  // Lowers the smaller text by the difference of the two line heights, less 0.8 mm, so that it
  // stands near the foot of the large type name instead of at its top.
  const double base = pg.y + pg.lineHeight(big) - pg.lineHeight(mid) - pg.mm(0.8);
  pg.text(
      pg.content().left() + typeWidth + pg.mm(5), base,
      Q((r.label.empty() ? std::string("no label") : r.label) + "   section " + std::to_string(r.section)),
      mid);
  pg.y += pg.lineHeight(big) + pg.mm(2);
  const double half = pg.content().width() / 2, lw = pg.mm(27);
  const double x0 = pg.content().left(), x1 = x0 + half;
  const double row = pg.lineHeight(pg.font(9)) * 1.3;
  Field(pg, x0, lw, "Tube type", r.tube);
  Field(pg, x1, lw, "Label", r.label);
  pg.y += row;
  Field(pg, x0, lw, "Measured", DateText(r.takenAt));
  Field(pg, x1, lw, "Section", std::to_string(r.section));
  pg.y += row;
  Field(pg, x0, lw, "Measurement", KindText(r));
  Field(pg, x1, lw, "Program", "Kathrix " + ProgramVersion());
  pg.y += row;
  Field(pg, x0, lw, "Data from", SourceText(r.source),
        library::IsSimulatedSource(r.source) ? QColor(200, 0, 0) : kInk);
  pg.y += row + pg.mm(1);
  pg.rule();
  pg.y += pg.mm(2);
}

void QuickTestSection(Pages& pg, const TubeRecord& r, const AppState& s) {
  // A record of curves has no quick-test figures, so the section leaves no trace, not even a
  // heading.
  if (r.kind == RecordKind::Curves) return;
  const bool triode = r.kind == RecordKind::TriodeQuickTest;
  pg.heading(std::string("Quick test (") + (triode ? "triode" : "pentode") + ", section " +
             std::to_string(r.section) + ")");
  // The figures as the quick-test window showed them, and at the full
  // precision the library keeps and lists them.
  const std::string n = triode ? (r.section == 2 ? "2" : "1") : "";
  // Joins the texts of the value's label and, if named, the unit's label with a blank. Trimming
  // removes that blank when either is missing, and only when both are empty does the cell become
  // "-".
  const auto shown = [&](const std::string& value, const std::string& unit) {
    const std::string t =
        Trimmed(QuickTestText(r, value) + " " + (unit.empty() ? "" : QuickTestText(r, unit)));
    return t.empty() ? std::string("-") : t;
  };
  const std::string ia = triode ? "lblIa" + n : "lblIa";
  const std::string vaLabel = triode ? "lblVa" + n : "lblVa";
  std::vector<std::vector<std::string>> rows{
      {"Figure", "As the quick test showed it", "Value kept (as the library lists it)"},
      {"Ia at the operating point", shown(ia, "") + " mA", Figure(r.key.iaOp) + " mA"},
      {"gm (transconductance)",
       shown(triode ? "lblIa" + n + "Vg" : "lblIaVg", triode ? "lblIa" + n + "VgmA" : "lblIaVgmA"),
       Figure(r.key.gm) + " mA/V"},
      {"mu (amplification)", shown(triode ? "lblMu" + n : "lblMu", ""), Figure(r.key.mu)},
      {"Ra (anode resistance)",
       shown(triode ? "lblVa" + n + "Ia" + n : "lblVaIa",
             triode ? "lblVa" + n + "Ia" + n + "ohm" : "lblVaIaohm"),
       "-"},
      {"Emission", shown(ia + "Proc", "") + " %", Figure(r.key.emission) + " %"},
      {"Va at the operating point", shown(vaLabel, "") + " V", "-"}};
  pg.table(rows, {30, 30, 40}, true);
  std::string at;
  // The set point is read from the restored state, not from the labels. For a triode the anode
  // voltage, its step and the nominal current belong to the section reported, while Vg and its
  // step are shared by both.
  if (triode) {
    const double va = r.section == 2 ? s.dblQTTVa2 : s.dblQTTVa1;
    const double nominal = r.section == 2 ? s.dblQTTIa2Nom : s.dblQTTIa1Nom;
    at = "Set point: Va = " + Volts(va) + ", Vg = " + Volts(s.dblQTTVg) + "; Ra and gm from steps of " +
         ShortForm(r.section == 2 ? s.dblQTTVa2Proc : s.dblQTTVa1Proc) + " % in Va and " +
         ShortForm(s.dblQTTVgProc) + " % in Vg; emission against a nominal Ia of " + ShortForm(nominal) +
         " mA.";
  } else {
    at = "Set point: Va = " + Volts(s.dblQTPVa) + ", Vs = " + Volts(s.dblQTPVs) +
         ", Vg = " + Volts(s.dblQTPVg) + "; Ra and gm from steps of " + ShortForm(s.dblQTPVaProc) +
         " % in Va and " + ShortForm(s.dblQTPVgProc) + " % in Vg; emission against a nominal Ia of " +
         ShortForm(s.dblQTPIaNom) + " mA.";
  }
  pg.paragraph(Q(at), pg.font(8.5), kGrey);
}

void ModelSection(Pages& pg, const TubeRecord& r) {
  // A record without a fitted model gets no section.
  if (!r.model) return;
  const auto& m = *r.model;
  // The kind is read from the parameter list itself: a parameter named kg2, with the blank that
  // ends its name, marks the pentode form.
  const bool pentode = m.parameters.find("kg2 ") != std::string::npos;
  pg.heading("Tube model" + (m.name.empty() ? std::string() : ": " + m.name) + " (Koren " +
             (pentode ? "pentode" : "triode") + ")");
  // Three parameters a row, each its name and its value as the model keeps it.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(m.parameters)) {
    // The name ends at the first blank and the rest of the line is the value. A line with no blank
    // is skipped, which also drops empty lines.
    const auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    // Six cells are three name and value pairs. Seven parameters make rows of six, six and two
    // cells, and the table leaves the rest of the last row blank.
    if (rows.empty() || rows.back().size() == 6) rows.emplace_back();
    rows.back().push_back(line.substr(0, blank));
    rows.back().push_back(line.substr(blank + 1));
  }
  pg.table(rows, {7, 26, 7, 26, 7, 27}, false);
  pg.paragraph(Q("RMS error of the fit: " + ShortForm(Decimals(m.errorPercent, 2)) +
                 " % of the largest anode current. Dashed on the plot over the measured curves."),
               pg.font(8.5), kGrey);
}

// Describes the state restored from the record, so it shows the settings the record holds, not
// those of the running program.
void SetupSection(Pages& pg, const AppState& s) {
  pg.heading("Set-up");
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"Type", ListText(kMeasTypeList, s.cboMeasType)});
  rows.push_back({"Sweep", Trimmed(s.lblNameVar1) + " from " + Volts(s.dblVar1Start) + " to " +
                               Volts(s.dblVar1Stop) + " in " + std::to_string(s.intVar1Nintv) + " steps"});
  // The count is limited by the array's size as well, so a larger stored count cannot read past
  // its end. The unit is added once after the last value: -1 and -2 print as "-1, -2 V".
  std::string steps;
  for (int k = 0; k < s.intVar2Count && k < static_cast<int>(s.dblVar2.size()); ++k)
    steps += (k ? ", " : "") + ShortForm(s.dblVar2[static_cast<std::size_t>(k)]);
  rows.push_back({"Stepping", Trimmed(s.lblNameVar2) + ": " + (steps.empty() ? "-" : steps + " V")});
  std::string constants = Trimmed(s.lblNameConst1) + " = " + Volts(s.dblConst1);
  if (s.lblNameConst2Visible) constants += ",  " + Trimmed(s.lblNameConst2) + " = " + Volts(s.dblConst2);
  rows.push_back({"Constants", constants});
  rows.push_back(
      {"Ranges", "Ia " + ListText(kRangeList, s.cboIaRange) + ",  Is " + ListText(kRangeList, s.cboIsRange)});
  rows.push_back({"Averaging", ListText(kAverageList, s.cboAverage)});
  rows.push_back({"Compliance", ListText(kComplianceList, s.cboCompliance)});
  rows.push_back({"Delay", ShortForm(s.dblDelay) + " s"});
  // Two items a row: label, value, label, value.
  std::vector<std::vector<std::string>> pairs;
  // The eight items become four table rows of four cells. With an odd number of items the last row
  // would hold one pair only, which the size check allows for.
  for (std::size_t k = 0; k < rows.size(); k += 2) {
    pairs.push_back(rows[k]);
    if (k + 1 < rows.size()) pairs.back().insert(pairs.back().end(), rows[k + 1].begin(), rows[k + 1].end());
  }
  pg.table(pairs, {14, 36, 14, 36}, false);
}

void CalibrationSection(Pages& pg, const std::optional<CalibrationInUse>& cal) {
  pg.heading("Calibration");
  // An absent calibration is stated in words, so that a reader does not take the factors now in
  // use for those of the measurement.
  if (!cal) {
    pg.paragraph(
        "Not kept with the record: the calibration factors in use when it was measured are not known.",
        pg.font(9), kGrey);
    return;
  }
  std::vector<std::string> head{"Factor"}, values{"Value"};
  for (std::size_t k = 0; k < cal->factors.size(); ++k) {
    head.push_back(std::to_string(k + 1));
    values.push_back(ShortForm(cal->factors[k]));
  }
  // One column per factor plus the row label. Ten factors give 10 + 10 * 9 = 100 parts; with
  // another number the columns still fill the width, because the table divides by the total.
  std::vector<double> parts(head.size(), 9);
  parts[0] = 10;
  pg.paragraph(Q("Calibration file: " + cal->file), pg.font(9));
  pg.table({head, values}, parts, true);
}

void NoteSection(Pages& pg, const TubeSheet& sheet) {
  // The record's own notes come first, then the note given for this report, on a new line only
  // when both exist. With neither, the heading stays and "-" stands under it.
  std::string note = sheet.record.notes;
  if (!sheet.note.empty()) note += (note.empty() ? "" : "\n") + sheet.note;
  pg.heading("Note");
  pg.paragraph(note.empty() ? QString("-") : Q(note), pg.font(9.5));
}

Status PaintTubes(QPainter& p, QPagedPaintDevice& device, double marginMm,
                  const std::vector<TubeSheet>& sheets) {
  // Refused before a page is begun.
  if (sheets.empty()) return Fail("there is no record to report");
  Pages pg(p, device, marginMm);
  // Each record starts its own page, and a long one may run over several. A record that cannot be
  // restored ends the whole report, not just its own sheet.
  for (const TubeSheet& sheet : sheets) {
    const TubeRecord& r = sheet.record;
    auto scratch = Restore(r, sheet.stored ? &*sheet.stored : nullptr);
    if (!scratch) return Fail(scratch.error());
    const bool simulated = library::IsSimulatedSource(r.source);
    const std::string what = r.tube + " " + r.label + " data sheet";
    // Tells the sheet's opening page from its continuations. decorate reads it and then clears it,
    // so each page after the first opens with the type and label and the body starts lower.
    bool first = true;
    // Drawn when the sheet's page is full, also the last one: by value.
    const auto overlay = [&pg, simulated] {
      if (simulated) Watermark(pg);
    };
    // The first function captures this iteration's locals by reference and is kept in pg. That
    // holds because the sheets' sections, which may start pages, run inside the iteration, and the
    // next begin replaces it before use.
    pg.begin(
        [&] {
          Foot(pg, what);
          if (!first) {
            pg.text(pg.content().left(), pg.y, Q(r.tube + "  " + r.label + "  (continued)"), pg.font(9, true),
                    kGrey);
            pg.y += pg.lineHeight(pg.font(9)) * 1.6;
          }
          first = false;
        },
        overlay);
    TubeHeader(pg, r);
    pg.text(pg.content().left(), pg.y,
            r.kind == RecordKind::Curves ? QString("Measured curves") + (r.model ? ", the model dashed" : "")
                                         : QString("Quick-test points"),
            pg.font(9, true), kGrey);
    pg.y += pg.lineHeight(pg.font(9)) * 1.2;
    DrawRecordPlot(pg, **scratch, PlotArea(pg, kSheetPlotShare));
    // Refers into the scratch, which must therefore live until the set-up section is drawn.
    const AppState& s = (*scratch)->app.s;
    QuickTestSection(pg, r, s);
    ModelSection(pg, r);
    NoteSection(pg, sheet);
    SetupSection(pg, s);
    CalibrationSection(pg, sheet.calibration);
    pg.end();  // the sheet's last page, while what it draws with stands
  }
  return Status::Ok();
}

QColor qcolor(Rgb c) { return QColor(c.r, c.g, c.b); }

// The curves of a set in one plot: the frame (axes, grid, scales covering
// every member) drawn by the renderer from all the members' points at once,
// then each member's curves drawn by the renderer on that frame's scales and
// put on the page in the member's colour, named in the legend's column.
Status DrawSetPlot(Pages& pg, QRectF area, const std::vector<const TubeRecord*>& members) {
  // Members must not be empty, since front() is read below; PaintSets skips empty sets before it
  // comes here.
  PageCanvas page(pg.painter(), area, QSizeF(kPictureWidth, kPictureHeight), pg.dpi());
  pg.painter().save();
  pg.painter().setClipRect(area);
  // A stand-alone copy of the first member, so kind and set-up come from that one. The model is
  // dropped to keep its dashed curves out of the frame, and the points are collected anew, in
  // member order, up to kMaxMeasuredPoints.
  TubeRecord all = *members.front();
  all.model.reset();
  all.points.clear();
  for (const TubeRecord* m : members)
    for (const auto& pt : m->points)
      if (static_cast<int>(all.points.size()) < kMaxMeasuredPoints) all.points.push_back(pt);
  auto frame = Restore(all, nullptr);
  if (!frame) {
    // Every early return restores the painter first, so that the clip set above does not stay on
    // it.
    pg.painter().restore();
    return Fail(frame.error());
  }
  // Gives the index just past the last text, or 0 when there is none. With texts recorded at 0, 3
  // and 7 it gives 8: operations 0 to 7 are frame and legend, those from 8 on are curves. This
  // relies on the renderer drawing no text after the curves begin.
  const auto lastText = [](const CapturedPicture& c) {
    std::size_t last = 0;
    for (std::size_t k = 0; k < c.ops.size(); ++k)
      if (c.ops[k].kind == CapturedPicture::Op::Text) last = k + 1;
    return last;
  };
  CapturedPicture framePicture;
  (*frame)->canvas.point(&framePicture);
  // Recorded, not painted: the operations can then be sorted into frame, legend and curves before
  // any reaches the page.
  DrawPicture((*frame)->app);
  // Everything up to the legend, without the legend's column (the members
  // are named there instead).
  const std::size_t frameEnd = lastText(framePicture);
  for (std::size_t k = 0; k < frameEnd; ++k) {
    const auto& op = framePicture.ops[k];
    // Replaying one operation at a time lets single texts be left out. Those from x 1175
    // rightwards are the legend's column, where this function writes the tubes' labels.
    if (op.kind == CapturedPicture::Op::Text && op.x1 >= 1175) continue;
    framePicture.drawOn(page, k, k + 1);
  }
  const AppState& fs = (*frame)->app.s;
  const Font legendFont{};
  page.text(1175, 830, "tube", legendFont, kBlack);
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The colours repeat after the sixth tube. PaintSets picks them by the same index for its
    // table, so a label there and a curve here match as long as both use the same order.
    const Rgb color = kSetColors[i % std::size(kSetColors)];
    auto one = Restore(*members[i], nullptr);
    if (!one) {
      pg.painter().restore();
      return Fail(one.error());
    }
    // Changes go to the restored copy only; the member's record is const and stays as it was.
    AppState& s = (*one)->app.s;
    // Model curves and the two text settings are blanked before drawing, so that what follows the
    // legend is this member's measured curves.
    s.modelCurves.clear();
    s.txtPmax = "0";
    s.txtRload = "0";
    s.cboXScale = 1;
    s.cboY1Scale = 1;
    s.cboY2Scale = 1;
    // The limits and tick counts come from the frame's state, read after it was drawn. Without
    // them a member would be scaled to its own points, and its curves would not agree with the
    // axes already on the page.
    s.dblXaxisMin = fs.dblXaxisMin;
    s.dblXaxisMax = fs.dblXaxisMax;
    s.intXaxisTicks = fs.intXaxisTicks;
    s.dblY1axisMin = fs.dblY1axisMin;
    s.dblY1axisMax = fs.dblY1axisMax;
    s.intY1axisTicks = fs.intY1axisTicks;
    s.dblY2axisMin = fs.dblY2axisMin;
    s.dblY2axisMax = fs.dblY2axisMax;
    s.intY2axisTicks = fs.intY2axisTicks;
    CapturedPicture curves;
    (*one)->canvas.point(&curves);
    DrawPicture((*one)->app);
    // The curves come after the legend's last text.
    for (std::size_t k = lastText(curves); k < curves.ops.size(); ++k) {
      CapturedPicture::Op op = curves.ops[k];
      // A clear fills the plot's whole area on this canvas and would wipe out the frame and the
      // members drawn before.
      if (op.kind == CapturedPicture::Op::Clear) continue;
      op.color = color;
      // White fills stay white, so hollow marks remain hollow with a coloured outline; other fills
      // take the tube's colour.
      if (op.kind == CapturedPicture::Op::Circle && !(op.fill == kWhite)) op.fill = color;
      CapturedPicture single;
      single.ops.push_back(std::move(op));
      single.drawOn(page, 0, 1);
    }
    // Logical y grows upwards, so each label goes 60 units below the one before: 760, 700, 640,
    // and 580 for the fourth of a quad.
    page.text(1175, 760 - 60.0 * static_cast<double>(i), members[i]->label, legendFont, color);
  }
  pg.painter().restore();
  pg.painter().setPen(QPen(kRule, pg.mm(0.2)));
  pg.painter().setBrush(Qt::NoBrush);
  pg.painter().drawRect(area);
  return Status::Ok();
}

std::string SetName(int size) {
  // 2 gives "pair" and 4 "quad"; a size of 3 reads "3 tubes".
  return size == 2 ? "pair" : size == 4 ? "quad" : std::to_string(size) + " tubes";
}

Status PaintSets(QPainter& p, QPagedPaintDevice& device, double marginMm, const MatchSheet& match) {
  if (match.sets.empty()) return Fail("the match found no set to report");
  Pages pg(p, device, marginMm);
  const std::string by = match.by == library::MatchBy::Curves
                             ? "by their curves (RMS difference of Ia over the set points both measured)"
                             : "by their quick tests (Ia at the operating point and gm)";
  for (std::size_t n = 0; n < match.sets.size(); ++n) {
    const library::MatchedSet& set = match.sets[n];
    std::vector<const TubeRecord*> members;
    for (std::size_t m : set.members) {
      // Members are indices into match.tubes and are checked before use. The pointers taken here
      // stay valid because match is const and outlives the painting.
      if (m >= match.tubes.size()) return Fail("a matched set names a tube the match does not hold");
      members.push_back(&match.tubes[m]);
    }
    // A set without members gets no page, but the numbering counts it: the following page still
    // prints its own place in the list.
    if (members.empty()) continue;
    // One simulated member is enough to put the watermark on the whole certificate.
    const bool simulated = std::any_of(members.begin(), members.end(), [](const TubeRecord* t) {
      return library::IsSimulatedSource(t->source);
    });
    const std::string what = "matched " + SetName(match.setSize) + " of " + match.tube;
    pg.begin([&] { Foot(pg, what); },
             [&pg, simulated] {
               if (simulated) Watermark(pg);
             });
    const QFont small = pg.font(8, true), big = pg.font(20, true), mid = pg.font(12);
    pg.text(pg.content().left(), pg.y, "MATCHED SET CERTIFICATE", small, kGrey);
    pg.text(
        pg.content().left(), pg.y,
        Q("set " + std::to_string(n + 1) + " of " + std::to_string(match.sets.size()) + ", closest first"),
        pg.font(8), kGrey, pg.content().width(), Qt::AlignRight);
    pg.y += pg.lineHeight(small) + pg.mm(1);
    const std::string title = "Matched " + SetName(match.setSize) + ": " + match.tube;
    pg.text(pg.content().left(), pg.y, Q(title), big);
    pg.y += pg.lineHeight(big) + pg.mm(1);
    pg.text(pg.content().left(), pg.y, Q("Spread: " + SpreadText(set.spread) + " %"), pg.font(16, true),
            QColor(0, 70, 160));
    pg.y += pg.lineHeight(pg.font(16, true)) + pg.mm(1);
    pg.paragraph(Q("The tubes were compared " + by +
                   "; the spread is the largest difference between two of "
                   "them, in % of the larger value. Tolerance " +
                   ShortForm(match.tolerancePercent) + " %. Program: Kathrix " + ProgramVersion() + "."),
                 pg.font(8.5), kGrey);
    pg.y += pg.mm(1);
    (void)mid;
    std::vector<std::vector<std::string>> rows{
        {"Tube", "Record", "Measured (UTC)", "Ia mA", "gm mA/V", "mu", "Emission %", "Data from"}};
    // The first entry belongs to the table's head row; left invalid, it keeps the head in normal
    // ink and lines up the colours with the tubes below.
    std::vector<QColor> colors{QColor()};
    for (std::size_t i = 0; i < members.size(); ++i) {
      const TubeRecord& t = *members[i];
      // Sixteen characters of the date text keep the minutes and drop seconds and zone:
      // "2026-12-24 12:00:00 UTC" becomes "2026-12-24 12:00". The column's head names UTC instead.
      rows.push_back({t.label, std::to_string(t.id), DateText(t.takenAt).substr(0, 16), Rounded(t.key.iaOp),
                      Rounded(t.key.gm), Rounded(t.key.mu), Rounded(t.key.emission),
                      t.source.empty()                       ? "-"
                      : library::IsSimulatedSource(t.source) ? "SIMULATED"
                                                             : t.source});
      colors.push_back(qcolor(kSetColors[i % std::size(kSetColors)]));
    }
    pg.table(rows, {12, 8, 19, 10, 11, 9, 12, 19}, true, colors);
    pg.y += pg.mm(1);
    pg.text(pg.content().left(), pg.y, "The set's curves, each tube in its own colour", pg.font(9, true),
            kGrey);
    pg.y += pg.lineHeight(pg.font(9)) * 1.2;
    if (Status st = DrawSetPlot(pg, PlotArea(pg), members); !st) return st;
    pg.end();
  }
  return Status::Ok();
}

// paint is called with the painter, the device and the margin in millimetres and returns a Status.
// The document is built in memory and handed back whole, so a failed painting yields an error and
// no partial bytes.
template <class Paint>
Result<std::string> Pdf(const Options& options, const std::string& title, Paint paint) {
  // Qt needs a QGuiApplication before fonts can be used, so this is checked before anything is
  // drawn.
  if (!QGuiApplication::instance()) return Fail("a report needs the program's GUI application for its fonts");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return Fail("the report could not be made in memory");
  Status painted;
  {
    // The writer lives in an inner block so that it is gone before its buffer is closed and the
    // bytes are read.
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfDpi);
    // The page itself has no margins: Pages measures its own from the sheet's edge, and margins
    // set here would be added to them. Any paper other than Letter is A4.
    writer.setPageLayout(
        QPageLayout(QPageSize(options.paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer.setCreator(Q("Kathrix " + ProgramVersion()));
    writer.setTitle(Q(title));
    QPainter p;
    if (!p.begin(&writer)) return Fail("the PDF writer could not start");
    p.setRenderHint(QPainter::Antialiasing, true);
    painted = paint(p, writer, kPdfMarginMm);
    p.end();
  }
  buffer.close();
  if (!painted) return Fail(painted.error());
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// Printed in the foot, the data sheet's header and the certificate, and stored as the PDF's
// creator.
std::string ProgramVersion() { return "3.10"; }

std::string SpreadText(double spreadPercent) { return ShortForm(Decimals(spreadPercent, 2)); }

// Only the length and the two letters are tested, not the digits. An empty text gives "-".
std::string DateText(const std::string& takenAt) {
  // "2026-12-24T12:00:00Z" -> "2026-12-24 12:00:00 UTC"; anything else as it is.
  if (takenAt.size() == 20 && takenAt[10] == 'T' && takenAt[19] == 'Z')
    return takenAt.substr(0, 10) + " " + takenAt.substr(11, 8) + " UTC";
  return takenAt.empty() ? "-" : takenAt;
}

Result<std::string> TubeReportPdf(const std::vector<TubeSheet>& sheets, const Options& options) {
  // A single sheet names the document after its tube and label. An empty list takes the general
  // title, and PaintTubes then refuses it.
  const std::string title =
      sheets.size() == 1 ? sheets.front().record.tube + " " + sheets.front().record.label + " data sheet"
                         : "Tube data sheets";
  return Pdf(options, title, [&](QPainter& p, QPagedPaintDevice& d, double margin) {
    return PaintTubes(p, d, margin, sheets);
  });
}

Result<std::string> MatchReportPdf(const MatchSheet& match, const Options& options) {
  return Pdf(options, "Matched sets of " + match.tube, [&](QPainter& p, QPagedPaintDevice& d, double margin) {
    return PaintSets(p, d, margin, match);
  });
}

// The two PDF functions return bytes and write no file; storing them is this separate step.
Status SavePdf(const std::string& path, const std::string& bytes) { return WriteFileAtomically(path, bytes); }

Status PaintTubeReport(QPagedPaintDevice& device, const std::vector<TubeSheet>& sheets) {
  QPainter p;
  if (!p.begin(&device)) return Fail("the printer could not start");
  p.setRenderHint(QPainter::Antialiasing, true);
  // The device's layout is left as it came, and the status is kept across end so that the caller
  // learns of a failed sheet after the painter has finished.
  Status st = PaintTubes(p, device, kPrinterMarginMm, sheets);
  p.end();
  return st;
}

Status PaintMatchReport(QPagedPaintDevice& device, const MatchSheet& match) {
  QPainter p;
  if (!p.begin(&device)) return Fail("the printer could not start");
  p.setRenderHint(QPainter::Antialiasing, true);
  Status st = PaintSets(p, device, kPrinterMarginMm, match);
  p.end();
  return st;
}

}  // namespace kx::report
