// End to end: the built program in Xvfb with openbox (both started by tests/support/with_x.sh),
// real key and pointer input through the X server's test extension, and what the player sees read
// back from screenshots.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <functional>
#include <optional>

namespace {

QString runTool(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(timeoutMs)) {
    tool.kill();
    tool.waitForFinished();
    return {};
  }
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// One run of the game, from start to its end.
class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.setProcessChannelMode(QProcess::ForwardedChannels);
    game_.start(QStringLiteral(SKYHOP_BINARY), {});
    ASSERT_TRUE(game_.waitForStarted());
    window_ = runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Form1$"});
    ASSERT_FALSE(window_.isEmpty()) << "no window named Form1 appeared";
    window_ = window_.section('\n', 0, 0);
    runTool("xdotool", {"windowactivate", "--sync", window_});
  }
  void TearDown() override {
    if (game_.state() != QProcess::NotRunning) {
      game_.kill();
      game_.waitForFinished();
    }
  }

  QSize clientSize() const {
    const QString info = runTool("xwininfo", {"-id", window_});
    const auto number = [&](const char* label) {
      const auto match = QRegularExpression(QString(label) + R"(:\s+(\d+))").match(info);
      return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return {number("Width"), number("Height")};
  }

  QImage screenshot() const {
    return QGuiApplication::primaryScreen()
        ->grabWindow(window_.toULongLong())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  void key(const char* name) const { runTool("xdotool", {"key", name}); }
  void clickAt(int x, int y) const {
    runTool("xdotool", {"mousemove", "--window", window_, QString::number(x), QString::number(y),
                        "click", "1"});
  }

  // The top row of the yellow bird, which holds the left of the playfield (x 16 to 49).
  static std::optional<int> birdTop(const QImage& shot) {
    for (int y = 0; y < std::min(shot.height(), 448); ++y) {
      for (int x = 16; x < 49; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 150 && c.blue() < 100) return y;
      }
    }
    return std::nullopt;
  }

  // Rows of one column, in the sky part of the playfield, that show a green pipe.
  static int pipeRowsInColumn(const QImage& shot, int x) {
    int rows = 0;
    for (int y = 0; y < 300; ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (c.green() > c.red() + 30 && c.green() > c.blue() + 30) ++rows;
    }
    return rows;
  }

  // The lift that one action gives the bird on screen, measured between two ticks: when a tick
  // falls between the two screenshots the bird shows the tick's fall of 25 as well (a lift
  // below 0), and we try again.
  int liftOnScreen(const std::function<void()>& action) const {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto before = birdTop(screenshot());
      action();
      QThread::msleep(60);
      const auto after = birdTop(screenshot());
      if (!before || !after) return 0;
      const int lift = *before - *after;
      if (lift >= 0) return lift;
    }
    return 0;
  }

  QProcess game_;
  QString window_;
};

TEST_F(Game, OpensAFramedForm1WindowWithTheDesignedClientArea) {
  EXPECT_EQ(runTool("xdotool", {"getwindowname", window_}), "Form1");
  EXPECT_EQ(clientSize(), QSize(378, 480));
  const QString frame = runTool("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"});
  EXPECT_TRUE(frame.contains('=')) << "the window manager framed it: " << frame.toStdString();
}

TEST_F(Game, UpKeyAndButtonClickEachLiftTheBird15OnScreen) {
  // Until the button is chosen, Space is no flap.
  EXPECT_EQ(liftOnScreen([this] { key("space"); }), 0);
  EXPECT_EQ(liftOnScreen([this] { key("Up"); }), 15);
  EXPECT_EQ(liftOnScreen([this] { clickAt(40, 464); }), 15);
  // The click gave the button the focus; the Up arrow still reaches the game, and Space on the
  // focused button is a click.
  EXPECT_EQ(liftOnScreen([this] { key("Up"); }), 15);
  EXPECT_EQ(liftOnScreen([this] { key("space"); }), 15);
  EXPECT_EQ(liftOnScreen([this] { key("Down"); }), 0);
}

TEST_F(Game, FirstPairReappearsAtTheRightEdgeAfter11Seconds) {
  const QImage start = screenshot();
  ASSERT_EQ(pipeRowsInColumn(start, 358), 0) << "nothing stands at the right edge at start";
  const auto startTop = birdTop(start);
  ASSERT_TRUE(startTop.has_value());

  // Keep the bird in pair 1's opening (its top edge between 177 and 248 at every tick), so that
  // the pair leaves at the left instead of being hit: lift whenever it is lower than 205. Watch
  // the right edge until a pipe shows there.
  QElapsedTimer clock;
  clock.start();
  QImage shot = start;
  while (pipeRowsInColumn(shot, 358) == 0 && clock.elapsed() < 13000) {
    const auto top = birdTop(shot);
    ASSERT_TRUE(top.has_value()) << "the bird left the view at " << clock.elapsed() << " ms";
    if (*top - *startTop + 200 > 205) key("Up");
    QThread::msleep(40);
    shot = screenshot();
  }
  const qint64 appeared = clock.elapsed();
  QThread::msleep(100);  // a repaint may have been caught half flushed
  shot = screenshot();
  // The 11th tick comes 10 to 11 seconds after the window first showed.
  EXPECT_GE(appeared, 10000);
  EXPECT_LE(appeared, 11500);

  // Recycled flush with the playfield's right edge: its middle column (358) shows pipe above
  // and below a 70-unit opening; the column two units left of its left edge (338) shows none.
  EXPECT_GE(pipeRowsInColumn(shot, 358), 300 - 70 - 4);
  EXPECT_EQ(pipeRowsInColumn(shot, 336), 0);
  if (HasFailure()) {
    QTemporaryFile kept(QDir::temp().filePath(QStringLiteral("skyhop-e2e-right-edge-XXXXXX.png")));
    kept.setAutoRemove(false);
    if (kept.open() && shot.save(&kept, "PNG")) {
      ADD_FAILURE() << "the screenshot is in " << kept.fileName().toStdString();
    }
  }
}

TEST_F(Game, ClosingThroughTheWindowManagerEndsItWithExitCode0) {
  runTool("wmctrl", {"-i", "-c", window_});
  ASSERT_TRUE(game_.waitForFinished(5000));
  EXPECT_EQ(game_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game_.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // CTest runs this under tests/support/with_x.sh --wm: an X server of its own with openbox.
  if (!qEnvironmentVariableIsSet("SKYHOP_WM_PID")) {
    std::fputs("e2e: run this under tests/support/with_x.sh --wm\n", stderr);
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
