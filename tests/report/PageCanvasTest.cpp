// The page canvas maps the graph's logical coordinates (x -200..1300, y
// 1200..-200) onto its rectangle as the screen surface does, and keeps
// marks in proportion to the picture it lays out.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "report/PageCanvas.h"

namespace kx::report {
namespace {

// A device of 1500 x 1400 pixels at 96 dpi: one pixel a logical unit when
// the rectangle is the whole device, the origin 200 pixels in and 1200 down.
struct Surface {
  Surface() : image(1700, 1600, QImage::Format_RGB32) {
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
  }
  QImage image;
};

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 100; }

TEST(PageCanvas, LogicalPointsLandWhereTheScreenPutsThem) {
  Surface s;
  {
    QPainter p(&s.image);
    // Offset by (100, 100): the rectangle's corner is the picture's.
    PageCanvas c(p, QRectF(100, 100, 1500, 1400), QSizeF(1500, 1400), 96);
    EXPECT_EQ(c.toDevice(-200, 1200), QPointF(100, 100));
    EXPECT_EQ(c.toDevice(1300, -200), QPointF(1600, 1500));
    EXPECT_EQ(c.toDevice(0, 0), QPointF(300, 1300));
    c.line(0, 0, 1000, 0, kx::Rgb{0, 0, 0}, LineStyle::Solid);
    c.circle(500, 500, 7, kx::Rgb{0, 0, 0}, kx::Rgb{0, 0, 0});
  }
  EXPECT_TRUE(Dark(s.image, 800, 1300)) << "the x axis";
  EXPECT_FALSE(Dark(s.image, 800, 1290));
  EXPECT_FALSE(Dark(s.image, 1320, 1300)) << "the line ends at x = 1000";
  // A mark of radius 7 standard units: 7 * 551 / 1500 pixels of the
  // picture, here 2.57 of the device's.
  EXPECT_TRUE(Dark(s.image, 800, 800));
  EXPECT_FALSE(Dark(s.image, 805, 800));
}

TEST(PageCanvas, AMarkKeepsItsSizeInPicturePixels) {
  // A picture laid out twice as large on the same rectangle: its marks are
  // half as large on the page, as on a larger screen picture.
  struct Case {
    QSizeF picture;
    int inside, outside;  // device pixels right of the centre
  };
  for (const Case& k : {Case{{551, 361}, 17, 23}, Case{{1102, 722}, 8, 13}}) {
    Surface s;
    {
      QPainter p(&s.image);
      PageCanvas c(p, QRectF(0, 0, 1500, 1400), k.picture, 96);
      // 20 units of the standard picture each side: 20 device pixels (one
      // a logical unit here) at the standard size, 10 at twice the size.
      c.lineAround(500, 500, -20, 0, 20, 0, kx::Rgb{0, 0, 0});
    }
    EXPECT_TRUE(Dark(s.image, 700 + k.inside, 700)) << k.picture.width();
    EXPECT_FALSE(Dark(s.image, 700 + k.outside, 700)) << k.picture.width();
  }
}

}  // namespace
}  // namespace kx::report
