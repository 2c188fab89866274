// The game's window under the program's own application object, at the display scale given by
// QT_SCALE_FACTOR (CTest runs this once per scale): the same logical layout at every scale, and
// pictures drawn from the drawing made for the scale rather than an enlarged small one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Unit1.h"
#include "application.h"
#include "form_window.h"
#include "qt_printers.h"
#include "shown_window.h"
#include "skyhop_identity.h"

namespace {

qreal startedScale() {
  return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
}

TEST(Application, CarriesTheProjectVersionDesktopIdAndEveryIconSize) {
  EXPECT_EQ(QCoreApplication::applicationVersion(), QString::fromUtf8(skyhop::Version));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromUtf8(skyhop::DesktopId));
  QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, QList<QSize>({{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));
}

class ScaledWindow : public skyhop::test::ShownWindow<> {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    // Everything below would pass trivially at scale 1 if the factor had not been taken up.
    // (Qt keeps the factor to about four decimal places.)
    ASSERT_NEAR(window.devicePixelRatio(), startedScale(), 1e-3);
  }

  // The window's size in device pixels, rounded as Qt rounds it.
  QSize deviceSize() const { return (QSizeF(window.size()) * scale).toSize(); }

  const qreal scale = startedScale();
};

// Where the form's size is no whole number of device pixels (378 at 0.75 is 283.5), Qt turns the
// device size it settled on back into a logical one a unit off; the model follows the window.
int logicalSlack(int extent, qreal scale) {
  const qreal device = extent * scale;
  return device == std::floor(device) ? 0 : 1;
}

TEST_F(ScaledWindow, KeepsTheLogicalLayoutOfTheForm) {
  EXPECT_LE(std::abs(window.width() - 378), logicalSlack(378, scale));
  EXPECT_LE(std::abs(window.height() - 480), logicalSlack(480, scale));
  EXPECT_EQ(form.ClientWidth, window.width());
  EXPECT_EQ(form.ClientHeight, window.height());
  EXPECT_TRUE(widgetsMatchModel());
  EXPECT_EQ(window.shownRect(*form.Image8), QRect(16, 200, 33, 25));
  EXPECT_EQ(window.shownRect(*form.Image9), QRect(0, window.height() - 32, window.width(), 32));
}

TEST_F(ScaledWindow, GrabHasOneDevicePixelPerScaledUnit) {
  const QPixmap grab = window.grab();
  EXPECT_NEAR(grab.devicePixelRatio(), scale, 1e-3);
  EXPECT_EQ(grab.size(), deviceSize());
}

// A picture as the view would draw it at this scale if it took the given drawing: stretched to the
// widget's size in device pixels, smoothly, from premultiplied pixels.
QImage drawnFrom(const char* picture, int drawingScale, QSize deviceSize) {
  const QString path =
      QStringLiteral(":/pictures/%1%2.png")
          .arg(QLatin1String(picture), drawingScale == 1 ? QString() : QStringLiteral("@2x"));
  const QImage drawing(path);
  if (drawing.isNull()) return {};
  return drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// The two drawings of the bird differ in their details: the double-size one has lines a single
// device pixel wide that the small one, enlarged, blurs or lacks. At the opaque pixels where the
// two candidate renderings clearly differ, the window must show the one drawn from the drawing
// for its scale: the large one above scale 1, the small one at 1. (The pipes' two drawings are
// too alike to tell apart this way.)
TEST_F(ScaledWindow, BirdIsDrawnFromTheDrawingMadeForTheScale) {
  // Shrunk, the two drawings come out too alike to tell apart, and below 1 the window shrinks its
  // whole scene, not each picture on its own.
  if (scale < 1) GTEST_SKIP() << "below scale 1 only the bird's presence is judged";
  const QRect logical = window.shownRect(*form.Image8);
  const QPointF deviceOrigin = QPointF(logical.topLeft()) * scale;
  // Whole device pixels at the widget's corner, so that the picture lands on the grab 1:1.
  if (deviceOrigin != deviceOrigin.toPoint()) GTEST_SKIP() << "the bird starts inside a pixel";
  const QSize deviceSize = logical.size() * scale;

  const int expectedDrawing = scale > 1 ? 2 : 1;
  const QImage expected = drawnFrom("bird", expectedDrawing, deviceSize);
  const QImage other = drawnFrom("bird", 3 - expectedDrawing, deviceSize);
  ASSERT_FALSE(expected.isNull());
  ASSERT_FALSE(other.isNull());

  const QImage grab = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint origin = deviceOrigin.toPoint();
  // The widget's last row and column may end inside a device pixel.
  const int insideWidth = static_cast<int>(std::floor(logical.width() * scale));
  const int insideHeight = static_cast<int>(std::floor(logical.height() * scale));

  // Far apart compared with what another smooth resampler than Qt's changes, so that each pixel
  // clearly lies nearer one of the two.
  constexpr int kClearlyDifferent = 24;
  int telling = 0;
  int shownAsExpected = 0;
  int shownAsOther = 0;
  for (int y = 0; y < insideHeight; ++y) {
    for (int x = 0; x < insideWidth; ++x) {
      const QRgb want = expected.pixel(x, y);
      const QRgb notWant = other.pixel(x, y);
      if (qAlpha(want) != 255 || qAlpha(notWant) != 255) continue;
      if (channelDistance(want, notWant) < kClearlyDifferent) continue;
      ++telling;
      const QRgb shown = grab.pixel(origin + QPoint(x, y));
      const int toWanted = channelDistance(shown, want);
      const int toOther = channelDistance(shown, notWant);
      if (toWanted < toOther) ++shownAsExpected;
      if (toOther < toWanted) ++shownAsOther;
    }
  }
  ASSERT_GT(telling, 0) << "the two drawings look alike here: nothing tells them apart";
  // Two smooth resamplers disagree at a few pixels where the drawings nearly meet; a picture drawn
  // from the wrong drawing lies nearer the other one at most.
  EXPECT_GT(shownAsExpected, telling * 9 / 10)
      << shownAsOther << " of " << telling << " telling pixels look drawn from the other drawing";
}

// The bird's yellow: what the player looks for first.
bool birdYellow(QRgb pixel) {
  return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 100;
}

bool nearlyBlack(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 40; }

int meanDistance(const QImage& image, QRect a, QRect b) {
  const auto mean = [&](QRect area) {
    qint64 sum[3] = {};
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        sum[0] += qRed(pixel);
        sum[1] += qGreen(pixel);
        sum[2] += qBlue(pixel);
      }
    }
    const qint64 count = qint64(area.width()) * area.height();
    return qRgb(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
  };
  return channelDistance(mean(a), mean(b));
}

// What the window shows, drawn as for the screen into an image of its device pixels. (The real
// screen, read back from an X server, is judged by the program's scale test on Xvfb.)
QImage shownImage(QWidget& window) {
  QTest::qWait(50);  // let a repaint that a first paint scheduled happen
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(ScaledWindow, ShowsTheBirdInItsPlace) {
  const QRect logical = window.shownRect(*form.Image8);
  const QRect device =
      QRectF(QPointF(logical.topLeft()) * scale, QSizeF(logical.size()) * scale).toAlignedRect();
  const QImage drawing = drawnFrom("bird", 1, device.size());
  int yellowInDrawing = 0;
  for (int y = 0; y < drawing.height(); ++y) {
    for (int x = 0; x < drawing.width(); ++x) {
      if (qAlpha(drawing.pixel(x, y)) == 255 && birdYellow(drawing.pixel(x, y))) ++yellowInDrawing;
    }
  }
  ASSERT_GT(yellowInDrawing, 0);
  {
    const QImage shown = shownImage(window);
    ASSERT_EQ(shown.size(), deviceSize());
    int yellowInPlace = 0;
    int yellowElsewhere = 0;
    const QRect margin = device.adjusted(-2, -2, 2, 2);
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (!birdYellow(shown.pixel(x, y))) continue;
        if (device.contains(x, y))
          ++yellowInPlace;
        else if (!margin.contains(x, y))
          ++yellowElsewhere;
      }
    }
    EXPECT_GE(yellowInPlace, yellowInDrawing * 3 / 4)
        << "the drawing has " << yellowInDrawing << " yellow pixels at this size";
    EXPECT_EQ(yellowElsewhere, 0);
  }
}

// Every device row and column of the window shows the scene: none left black or unpainted, and
// the last row and column look like the ones next to them.
TEST_F(ScaledWindow, LeavesNoRowOrColumnUndrawn) {
  {
    const QImage shown = shownImage(window);
    ASSERT_EQ(shown.size(), deviceSize());
    const int width = shown.width();
    const int height = shown.height();
    std::vector<int> blackInRow(height), blackInColumn(width);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (!nearlyBlack(shown.pixel(x, y))) continue;
        ++blackInRow[y];
        ++blackInColumn[x];
      }
    }
    for (int y = 0; y < height; ++y) EXPECT_LT(blackInRow[y], width / 4) << "row " << y;
    for (int x = 0; x < width; ++x) EXPECT_LT(blackInColumn[x], height / 4) << "column " << x;
    // The ground bar's bottom edge and the sky's right-hand edge.
    constexpr int kLooksAlike = 24;
    EXPECT_LT(meanDistance(shown, {0, height - 1, width, 1}, {0, height - 2, width, 1}),
              kLooksAlike);
    EXPECT_LT(meanDistance(shown, {width - 1, 0, 1, height}, {width - 2, 0, 1, height}),
              kLooksAlike);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // The program's own application object, as main() brings it up.
  Application->Initialize();
  const int result = RUN_ALL_TESTS();
  Application->Run();  // with no form made, this only closes the session
  return result;
}
