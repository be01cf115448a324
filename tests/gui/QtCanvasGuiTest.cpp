// The real drawing surface: pixels, fonts, high density and the exported files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "graph/PlotRenderer.h"
#include "gui/CanvasApp.h"
#include "platform/QtCanvas.h"
#include "program/MainWindowEvents.h"
#include "program/Startup.h"
#include "setup/MeasTypes.h"
#include "setup/SweepComposer.h"
#include "setup/Validation.h"
#include "support/Fakes.h"
#include "support/ResultChecks.h"

namespace kx::ui::test {
namespace {

// Pixel of the 551 x 361 picture under a logical point.
QPoint pixelOf(double x, double y) {
  return {static_cast<int>(std::floor((x + 200) * 551 / 1500)),
          static_cast<int>(std::floor((1200 - y) * 361 / 1400))};
}

bool isWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// Rows and columns of `img` (within `area`) that hold a pixel that is not white.
QRect inkBounds(const QImage& img, QRect area) {
  QRect r;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!isWhite(img.pixel(x, y))) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// Anode current of a 12AX7 in mA (Koren's triode equation and parameters).
double anodeCurrent12AX7(double va, double vg) {
  const double mu = 100, ex = 1.4, kg1 = 1060, kp = 600, kvb = 300;
  if (va <= 0) return 0;
  const double e1 = va / kp * std::log1p(std::exp(kp * (1 / mu + vg / std::sqrt(kvb + va * va))));
  return e1 > 0 ? 2 * std::pow(e1, ex) / kg1 * 1000 : 0;
}

class QtCanvasTest : public InTempDir<> {
 protected:
  // A type-2 family of anode curves measured on a 12AX7, with a load line,
  // a dissipation limit, a title and a read-out.
  static void renderFamily(App& app) {
    Form1_Load(app);
    AppState& s = app.s;
    s.cboMeasType = 2;
    cboMeasType_Click(app);
    s.txtVar2 = "0 -0.5 -1 -1.5 -2 -2.5 -3";
    ProcessVar2String(app);
    s.txtMeasStop = "300";
    s.txtTitle = "12AX7";
    s.optTitleOff = false;
    s.optTitleTop = true;
    s.txtRload = "100";
    s.txtPmax = "1";
    ProcessFields(app);
    ComposeMatrix(app);
    for (int r = 0; r < 1000 && s.dblMeasMX(r, 0) < 0; ++r) {
      s.dblMeasMX(r, 0) = -s.dblMeasMX(r, 0);
      s.dblMeasMX(r, kColIa) = anodeCurrent12AX7(s.dblMeasMX(r, kColVa), s.dblMeasMX(r, kColVg));
    }
    s.cboY2Var = 3;  // the fitted curves on the right, in the same range
    s.cboY2Scale = 3;
    s.cboY2Marker = 0;
    picScreen_MouseDown(app, 650, 420);
  }
};

TEST_F(QtCanvasTest, LogicalCoordinatesMapOntoThePicture) {
  platform::QtCanvas c;
  EXPECT_EQ(c.image().size(), QSize(551, 361));
  c.clear(Rgb{255, 255, 255});
  c.line(0, 0, 1000, 0, Rgb{255, 0, 0}, LineStyle::Solid);
  c.line(0, 0, 0, 1000, Rgb{0, 0, 255}, LineStyle::Solid);
  const QImage& img = c.image();
  const QPoint bottom = pixelOf(500, 0);
  EXPECT_EQ(img.pixel(bottom), qRgb(255, 0, 0));
  EXPECT_TRUE(isWhite(img.pixel(bottom + QPoint(0, 2))));
  const QPoint left = pixelOf(0, 500);
  EXPECT_EQ(img.pixel(left), qRgb(0, 0, 255));
  EXPECT_TRUE(isWhite(img.pixel(pixelOf(500, 500))));
  // The widget's pixels back to logical coordinates.
  const QPointF l = platform::QtCanvas().toLogical(QPointF(551.0 / 2, 361.0 / 2));
  EXPECT_NEAR(l.x(), 550, 1e-9);
  EXPECT_NEAR(l.y(), 500, 1e-9);
  EXPECT_NEAR(platform::QtCanvas().toLogical(QPointF(0, 0)).x(), -200, 1e-9);
  EXPECT_NEAR(platform::QtCanvas().toLogical(QPointF(551, 361)).y(), -200, 1e-9);
}

TEST_F(QtCanvasTest, ClearCirclesAndKeptPicture) {
  platform::QtCanvas c;
  c.clear(Rgb{0, 0, 0});
  EXPECT_EQ(c.image().pixel(10, 10), qRgb(0, 0, 0));
  c.clear(Rgb{255, 255, 255});
  c.circle(500, 500, 20, Rgb{0, 0, 0}, Rgb{255, 0, 0});
  EXPECT_EQ(c.image().pixel(pixelOf(500, 500)), qRgb(255, 0, 0));
  // Without a clear the next drawing lands on top of the old one.
  c.circle(200, 200, 20, Rgb{0, 0, 0}, Rgb{0, 255, 0});
  EXPECT_EQ(c.image().pixel(pixelOf(500, 500)), qRgb(255, 0, 0));
  EXPECT_EQ(c.image().pixel(pixelOf(200, 200)), qRgb(0, 255, 0));
}

TEST_F(QtCanvasTest, TextSitsBelowAndRightOfItsPositionAtNinetySixDpi) {
  platform::QtCanvas c;
  c.clear(Rgb{255, 255, 255});
  c.text(0, 500, "HHHH", Font{}, Rgb{0, 0, 0});
  const QPoint at = pixelOf(0, 500);
  const QRect ink = inkBounds(c.image(), QRect(at.x() - 10, at.y() - 20, 120, 50));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), at.x());
  EXPECT_LE(ink.left(), at.x() + 3);
  EXPECT_GE(ink.top(), at.y());
  // A capital of 8.25 pt at 96 dpi is about 8 pixels high.
  EXPECT_GE(ink.height(), 6);
  EXPECT_LE(ink.height(), 10);
}

// Texts come back at every redraw and are laid out once; each draw still
// shows exactly what Qt draws for that text in that font at that place, at
// whole and fractional pixel densities, one text after another on one surface.
TEST_F(QtCanvasTest, EveryTextIsDrawnInItsOwnFontAtItsPlace) {
  const Font plain{}, bold{"MS Sans Serif", 8.25, true}, large{"MS Sans Serif", 12, false},
      other{"Comic Sans Ms", 8.25, false};
  struct Case {
    double x, y;
    const char* text;
    Font font;
  } cases[] = {
      {-150, 1100, " 200 ", plain}, {-150, 1100, " 200 ", bold},    {-150, 1100, " 200 ", large},
      {-150, 1100, " 200 ", other}, {333.3, 777.7, " 200 ", plain}, {0, 0, "Anode Voltage (V)", plain},
      {10, 10, "Ia (mA)", bold},    {-100, 226, " .025 ", plain},
  };
  for (double dpr : {1.0, 1.5, 2.0}) {
    platform::QtCanvas c(dpr);
    for (const Case& k : cases) {
      c.clear(Rgb{255, 255, 255});
      c.text(k.x, k.y, k.text, k.font, Rgb{0, 0, 128});
      QImage want(c.image().size(), QImage::Format_RGB32);
      want.setDevicePixelRatio(dpr);
      want.fill(Qt::white);
      {
        QPainter p(&want);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor(0, 0, 128));
        QFont f(QString::fromStdString(k.font.name));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(k.font.size);
        f.setBold(k.font.bold);
        p.setFont(f);
        p.drawText(QRectF((k.x + 200) * 551 / 1500, (1200 - k.y) * 361 / 1400, 4 * 551, 361),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, QString(k.text));
      }
      EXPECT_TRUE(c.image() == want) << "density " << dpr << ", \"" << k.text << "\" at " << k.x << ", "
                                     << k.y << (k.font.bold ? " bold " : " ") << k.font.name << " "
                                     << k.font.size;
    }
  }
}

TEST_F(QtCanvasTest, HighDensityDrawsFinerAndExportsAtSurfaceSize) {
  platform::QtCanvas fine(2.0);
  EXPECT_EQ(fine.image().size(), QSize(1102, 722));
  fine.clear(Rgb{255, 255, 255});
  fine.text(0, 500, "HHHH", Font{}, Rgb{0, 0, 0});
  const QPoint at = pixelOf(0, 500) * 2;
  const QRect ink = inkBounds(fine.image(), QRect(at.x() - 20, at.y() - 40, 240, 100));
  EXPECT_GE(ink.height(), 12);
  EXPECT_LE(ink.height(), 20);

  ASSERT_TRUE(kx::test::Ok(fine.save("fine.png", "png", false)));
  QImage saved("fine.png");
  EXPECT_EQ(saved.size(), QSize(551, 361));
}

// A picture shown larger stretches the logical coordinates over it, while
// texts, marks and lines keep their size in pixels.
TEST_F(QtCanvasTest, ALargerPictureKeepsTextsAndMarksInPixels) {
  auto drawOn = [](platform::QtCanvas& c) {
    c.clear(Rgb{255, 255, 255});
    c.text(-150, 1100, "HHHH", Font{}, Rgb{0, 0, 0});
    c.circle(500, 500, 7, Rgb{255, 0, 0}, Rgb{255, 0, 0});
    c.lineAround(200, 200, -7, 10, 7, -10, Rgb{0, 0, 255});
    c.lineAround(200, 200, -7, -10, 7, 10, Rgb{0, 0, 255});
    c.line(0, 800, 1000, 800, Rgb{0, 128, 0}, LineStyle::Solid);
  };
  platform::QtCanvas standard, large;
  large.setPixelSize(1102, 722);
  EXPECT_EQ(large.pixelSize(), QSize(1102, 722));
  drawOn(standard);
  drawOn(large);
  struct Area {
    const char* what;
    double x, y;    // logical point the ink is placed by
    QRect around;   // pixels searched, relative to that point
    bool byCorner;  // placed by its top-left corner (text), else centred
  };
  for (const Area& a : {Area{"text", -150, 1100, QRect(-4, -4, 80, 24), true},
                        Area{"circle", 500, 500, QRect(-8, -8, 16, 16), false},
                        Area{"cross", 200, 200, QRect(-8, -8, 16, 16), false}}) {
    const QPoint s = pixelOf(a.x, a.y);
    const QRect inStandard = inkBounds(standard.image(), a.around.translated(s));
    const QRect inLarge = inkBounds(large.image(), a.around.translated(s * 2));
    ASSERT_FALSE(inStandard.isEmpty()) << a.what;
    ASSERT_FALSE(inLarge.isEmpty()) << a.what;
    EXPECT_NEAR(inLarge.width(), inStandard.width(), 1) << a.what;
    EXPECT_NEAR(inLarge.height(), inStandard.height(), 1) << a.what;
    const QPoint anchorS = a.byCorner ? inStandard.topLeft() : inStandard.center();
    const QPoint anchorL = a.byCorner ? inLarge.topLeft() : inLarge.center();
    // Placed by the logical point, at the same distance in pixels from it.
    EXPECT_NEAR((anchorL - s * 2).x(), (anchorS - s).x(), 2) << a.what;
    EXPECT_NEAR((anchorL - s * 2).y(), (anchorS - s).y(), 2) << a.what;
  }
  // The line is one pixel wide on both.
  const QPoint ls = pixelOf(500, 800) * 2;
  EXPECT_EQ(inkBounds(large.image(), QRect(ls.x(), ls.y() - 4, 1, 9)).height(), 1);
  // A click maps back through the size shown.
  EXPECT_NEAR(large.toLogical(QPointF(1102.0 / 2, 722.0 / 2)).x(), 550, 1e-9);
  EXPECT_NEAR(large.toLogical(QPointF(1102.0 / 2, 722.0 / 2)).y(), 500, 1e-9);
}

// Growing the picture draws what it holds again at the new size; saving
// gives the standard 551 x 361 picture unless the shown size is asked for.
TEST_F(QtCanvasTest, AGrownPictureKeepsItsDrawingAndSavesAtEitherSize) {
  CanvasApp a;
  renderFamily(a.app);
  const QImage atStandard = a.canvas.image().convertToFormat(QImage::Format_RGB32);
  a.canvas.setPixelSize(900, 600);
  EXPECT_EQ(a.canvas.image().size(), QSize(900, 600));
  // The logo (blue) is there without a redraw.
  int blue = 0;
  const QImage grown = a.canvas.image();
  for (int y = 0; y < grown.height(); ++y)
    for (int x = 0; x < grown.width(); ++x) {
      const QRgb p = grown.pixel(x, y);
      if (qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80) ++blue;
    }
  EXPECT_GT(blue, 20);

  for (const char* format : {"png", "bmp", "jpg"}) {
    const std::string standardName = std::string("standard.") + format;
    const std::string shownName = std::string("shown.") + format;
    ASSERT_TRUE(kx::test::Ok(a.canvas.save(standardName, format, false)));
    ASSERT_TRUE(kx::test::Ok(a.canvas.save(shownName, format, true)));
    EXPECT_EQ(QImage(QString::fromStdString(standardName)).size(), QSize(551, 361)) << format;
    EXPECT_EQ(QImage(QString::fromStdString(shownName)).size(), QSize(900, 600)) << format;
  }
  // Drawn anew at the standard size, the saved picture is the one the
  // standard surface showed (the markers' anti-aliased edges aside).
  const QImage saved = QImage("standard.png").convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < 361; ++y)
    for (int x = 0; x < 551; ++x)
      if (saved.pixel(x, y) != atStandard.pixel(x, y)) ++differ;
  EXPECT_LT(differ, 551 * 361 / 100);
#ifdef KATHRIX_HAVE_SVG
  ASSERT_TRUE(kx::test::Ok(a.canvas.save("shown.svg", "svg", true)));
  QFile f("shown.svg");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("viewBox=\"0 0 900 600\""));
#endif
}

TEST_F(QtCanvasTest, RenderedFamilySavesAsA551By361Bitmap) {
  CanvasApp a;
  renderFamily(a.app);
  ASSERT_TRUE(a.app.s.blnCursor);
  EXPECT_TRUE(a.dlg.warnings().empty());
  ASSERT_TRUE(kx::test::Ok(a.canvas.save("family.bmp", "bmp", false)));

  QFile f("family.bmp");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 54);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), static_cast<quint32>(bytes.size()));
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 18), 551);
  EXPECT_EQ(std::abs(qFromLittleEndian<qint32>(bytes.constData() + 22)), 361);
  const int bpp = qFromLittleEndian<quint16>(bytes.constData() + 28);
  EXPECT_TRUE(bpp == 24 || bpp == 32) << bpp;

  // What was saved is what the surface shows.
  const QImage saved("family.bmp");
  ASSERT_EQ(saved.size(), QSize(551, 361));
  const QImage shown = a.canvas.image().convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < 361; ++y)
    for (int x = 0; x < 551; ++x)
      if (saved.pixel(x, y) != shown.pixel(x, y)) ++differ;
  EXPECT_EQ(differ, 0);

  // The curves are in it: the first curve (Vg 0, black) rises through the box,
  // the logo is blue, the read-out dot red.
  int blue = 0, red = 0, ink = 0;
  for (int y = 0; y < 361; ++y)
    for (int x = 0; x < 551; ++x) {
      const QRgb p = saved.pixel(x, y);
      if (!isWhite(p)) ++ink;
      if (qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80) ++blue;
      if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) ++red;
    }
  EXPECT_GT(ink, 5000);
  EXPECT_GT(blue, 20);
  EXPECT_GT(red, 20);

  // For looking at the picture: KATHRIX_PLOT_PNG=/tmp/family.png
  if (const char* png = std::getenv("KATHRIX_PLOT_PNG")) {
    ASSERT_TRUE(kx::test::Ok(a.canvas.save(png, "png", false)));
  }
}

TEST_F(QtCanvasTest, KeptDrawingsAreInTheExport) {
  CanvasApp a;
  renderFamily(a.app);
  a.app.s.chkKeepPlot = true;
  a.app.s.chkColor = false;
  a.app.s.dblMeasMX(0, 0) = kEndMarker;  // the second picture has no curves
  a.app.s.cboY2Var = 0;
  a.app.s.blnCursor = false;
  DrawPicture(a.app);
  ASSERT_TRUE(kx::test::Ok(a.canvas.save("kept.bmp", "bmp", false)));
  const QImage kept("kept.bmp");
  int blue = 0;
  for (int y = 0; y < 361; ++y)
    for (int x = 0; x < 551; ++x) {
      const QRgb p = kept.pixel(x, y);
      if (qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80) ++blue;
    }
  EXPECT_GT(blue, 20);  // the coloured curves of the first picture are still there
}

TEST_F(QtCanvasTest, SvgReplaysThePictureSinceTheLastClear) {
#ifdef KATHRIX_HAVE_SVG
  CanvasApp a;
  renderFamily(a.app);
  ASSERT_TRUE(kx::test::Ok(a.canvas.save("family.svg", "svg", false)));
  QFile f("family.svg");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray svg = f.readAll();
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("Kathrix V3.10"));
  EXPECT_TRUE(svg.contains("12AX7"));
  EXPECT_TRUE(svg.contains("Anode Voltage (V)"));
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 551 361\""));
#else
  GTEST_SKIP() << "built without SVG support";
#endif
}

TEST_F(QtCanvasTest, SvgOfAVeryLongKeptPictureHoldsItAsAnImage) {
#ifdef KATHRIX_HAVE_SVG
  platform::QtCanvas c;
  c.clear(Rgb{255, 255, 255});
  for (int i = 0; i < 200001; ++i) c.line(0, i % 1000, 1000, i % 1000, Rgb{0, 0, 255}, LineStyle::Solid);
  c.text(100, 500, "last words", Font{}, Rgb{0, 0, 0});
  ASSERT_TRUE(kx::test::Ok(c.save("long.svg", "svg", false)));
  QFile f("long.svg");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray svg = f.readAll();
  EXPECT_TRUE(svg.contains("<image"));
  EXPECT_FALSE(svg.contains("last words"));  // only as pixels
  // After a clear the vector copy is complete again.
  c.clear(Rgb{255, 255, 255});
  c.text(100, 500, "fresh", Font{}, Rgb{0, 0, 0});
  ASSERT_TRUE(kx::test::Ok(c.save("short.svg", "svg", false)));
  QFile g("short.svg");
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  const QByteArray shortSvg = g.readAll();
  EXPECT_TRUE(shortSvg.contains("fresh"));
  EXPECT_FALSE(shortSvg.contains("<image"));
#else
  GTEST_SKIP() << "built without SVG support";
#endif
}

TEST_F(QtCanvasTest, SaveFailuresNameTheReason) {
  platform::QtCanvas c;
  c.clear(Rgb{255, 255, 255});
  const Status noFolder = c.save("no/such/dir/plot.bmp", "bmp", false);
  EXPECT_FALSE(noFolder);
  EXPECT_FALSE(noFolder.error().empty());
  EXPECT_FALSE(QFile::exists("no/such/dir/plot.bmp"));

  const Status gif = c.save("plot.gif", "gif", false);
  EXPECT_FALSE(gif);
  EXPECT_NE(gif.error().find("gif"), std::string::npos);
  EXPECT_FALSE(QFile::exists("plot.gif"));
}

// The plot is saved the way every other file of the program is: a kept
// (read-only) picture is refused, a link is written through to its file, a
// FIFO is written into and stays one.
TEST_F(QtCanvasTest, ThePlotIsSavedLikeEveryOtherFile) {
  platform::QtCanvas c;
  c.clear(Rgb{255, 255, 255});
  c.line(0, 0, 1000, 1000, Rgb{0, 0, 255}, LineStyle::Solid);
  for (const char* format : {"bmp", "png"}) {
    SCOPED_TRACE(format);
    const std::string kept = std::string("kept.") + format;
    { std::ofstream(kept) << "an earlier picture"; }
    ::chmod(kept.c_str(), 0444);
    const Status refused = c.save(kept, format, false);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error().find("read-only"), std::string::npos) << refused.error();
    std::ifstream in(kept);
    const std::string left(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(left == "an earlier picture") << "replaced by " << left.size() << " bytes";

    const std::string real = std::string("real.") + format;
    const std::string link = std::string("link.") + format;
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(kx::test::Ok(c.save(link, format, false)));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(QImage(QString::fromStdString(real)).size(), QSize(551, 361));

    const std::string fifo = std::string("fifo.") + format;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A picture is larger than a pipe holds: it is read while it is written.
    auto drained = std::async(std::launch::async, [reader] {
      QByteArray got;
      pollfd p{reader, POLLIN, 0};
      while (::poll(&p, 1, 5000) == 1) {
        char buf[4096];
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, n);
      }
      return got;
    });
    ASSERT_TRUE(kx::test::Ok(c.save(fifo, format, false)));
    const QByteArray got = drained.get();
    ::close(reader);
    EXPECT_EQ(QImage::fromData(got).size(), QSize(551, 361));
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  }
}

}  // namespace
}  // namespace kx::ui::test
