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
#include "skyhop_identity.h"
#include "shown_window.h"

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
    ASSERT_DOUBLE_EQ(window.devicePixelRatio(), startedScale());
  }

  const qreal scale = startedScale();
};

TEST_F(ScaledWindow, KeepsTheLogicalLayoutOfTheForm) {
  EXPECT_EQ(window.size(), QSize(378, 480));
  EXPECT_EQ(form.ClientWidth, 378);
  EXPECT_EQ(form.ClientHeight, 480);
  EXPECT_TRUE(widgetsMatchModel());
  EXPECT_EQ(window.viewOf(*form.Image8)->geometry(), QRect(16, 200, 33, 25));
  EXPECT_EQ(window.viewOf(*form.Image9)->geometry(), QRect(0, 448, 378, 32));
}

TEST_F(ScaledWindow, GrabHasOneDevicePixelPerScaledUnit) {
  const QPixmap grab = window.grab();
  EXPECT_DOUBLE_EQ(grab.devicePixelRatio(), scale);
  EXPECT_EQ(grab.size(), QSize(378, 480) * scale);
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
  const QRect logical = window.viewOf(*form.Image8)->geometry();
  const QPointF deviceOrigin = QPointF(logical.topLeft()) * scale;
  // Whole device pixels at the widget's corner, so that the picture lands on the grab 1:1.
  ASSERT_EQ(deviceOrigin, deviceOrigin.toPoint());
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

  // Far apart compared with the rounding a 1:1 copy may add, so that no pixel can pass for both.
  constexpr int kClearlyDifferent = 24;
  constexpr int kSamePixel = 2;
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
      if (channelDistance(shown, want) <= kSamePixel) ++shownAsExpected;
      if (channelDistance(shown, notWant) <= kSamePixel) ++shownAsOther;
    }
  }
  ASSERT_GT(telling, 0) << "the two drawings look alike here: nothing tells them apart";
  EXPECT_EQ(shownAsExpected, telling)
      << shownAsOther << " of " << telling << " telling pixels look drawn from the other drawing";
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
