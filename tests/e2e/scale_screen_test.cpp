// The real program at display scales below 1 and just around it, read back from the X server's
// screen: the window has the form's size in device pixels, the bird is drawn where the model puts
// it, and no device row or column is left undrawn. Run on an X server of its own (with_x.sh).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(20000)) {
    tool.kill();
    tool.waitForFinished();
    return {};
  }
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

bool birdYellow(QRgb pixel) {
  return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 100;
}
bool nearlyBlack(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 40; }

class ScaledGame : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam()));
    game_.setProcessEnvironment(environment);
    game_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    game_.start(QStringLiteral(SKYHOP_BINARY), {});
    ASSERT_TRUE(game_.waitForStarted());
    window_ = runTool("xdotool", {"search", "--sync", "--onlyvisible", "--pid",
                                  QString::number(game_.processId()), "--name", "^Form1$"})
                  .section('\n', 0, 0);
    ASSERT_FALSE(window_.isEmpty()) << "no window named Form1 appeared";
  }
  void TearDown() override {
    game_.terminate();
    if (!game_.waitForFinished(5000)) game_.kill();
    game_.waitForFinished();
    EXPECT_EQ(game_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game_.exitCode(), 0);
    const QByteArray errors = game_.readAllStandardError();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
  }

  QImage screenshot() const {
    return QGuiApplication::primaryScreen()
        ->grabWindow(window_.toULongLong())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  QProcess game_;
  QString window_;
};

// What is wrong with a screenshot of the whole scene at a scale; nothing when it is right.
std::vector<std::string> sceneProblems(const QImage& shot, double scale) {
  std::vector<std::string> problems;
  const auto check = [&](bool ok, const std::string& what) {
    if (!ok) problems.push_back(what);
  };
  // The form's 378 x 480, rounded to device pixels as Qt rounds them (a unit either way where
  // the product is no whole number).
  check(std::abs(shot.width() - 378 * scale) <= 1.0, "width " + std::to_string(shot.width()));
  check(std::abs(shot.height() - 480 * scale) <= 1.0, "height " + std::to_string(shot.height()));

  const int width = shot.width();
  const int height = shot.height();
  std::vector<int> blackInRow(height), blackInColumn(width);
  // The bird keeps x 16 to 49 and is 25 high; a tick may have dropped it by then, so its height
  // on screen is not judged, only its column, its size and its yellow.
  int yellow = 0;
  QRect yellowArea;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = shot.pixel(x, y);
      if (nearlyBlack(pixel)) {
        ++blackInRow[y];
        ++blackInColumn[x];
      }
      if (birdYellow(pixel)) {
        ++yellow;
        yellowArea |= QRect(x, y, 1, 1);
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    check(blackInRow[y] < width / 4, "row " + std::to_string(y) + " mostly black");
  }
  for (int x = 0; x < width; ++x) {
    check(blackInColumn[x] < height / 4, "column " + std::to_string(x) + " mostly black");
  }
  // At its own size the bird shows some 110 yellow pixels; scaled, about scale squared times that.
  check(yellow > 110 * scale * scale / 2, std::to_string(yellow) + " yellow pixels");
  check(yellowArea.left() >= std::floor(16 * scale) - 1 &&
            yellowArea.right() <= std::ceil(49 * scale) + 1 &&
            yellowArea.height() <= std::ceil(25 * scale) + 2,
        "the bird's yellow spans x " + std::to_string(yellowArea.left()) + " to " +
            std::to_string(yellowArea.right()) + ", " + std::to_string(yellowArea.height()) +
            " rows");
  return problems;
}

// The first frame comes soon after the window shows, however busy the machine, and a scale that
// needs help repaints once more after it: the scene must be right within 5 s and stay right in
// every screenshot for a second and a half after that (the repaint and a tick).
TEST_P(ScaledGame, DrawsTheWholeSceneWithTheBirdInPlace) {
  const double scale = GetParam();
  QElapsedTimer waited;
  waited.start();
  std::vector<std::string> problems = sceneProblems(screenshot(), scale);
  while (!problems.empty() && waited.elapsed() < 5000) {
    QThread::msleep(50);
    problems = sceneProblems(screenshot(), scale);
  }
  QElapsedTimer right;
  right.start();
  while (problems.empty() && right.elapsed() < 1500) {
    QThread::msleep(50);
    problems = sceneProblems(screenshot(), scale);
  }
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(BelowAndAroundOne, ScaledGame, ::testing::Values(0.5, 0.75, 0.99, 1.01),
                         [](const auto& info) {
                           return "Scale" +
                                  QString::number(info.param).replace('.', '_').toStdString();
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("scale_screen_tests: run on an X server (tests/support/with_x.sh)\n", stderr);
    return 1;
  }
  // This program itself looks at the screen unscaled.
  qunsetenv("QT_SCALE_FACTOR");
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
