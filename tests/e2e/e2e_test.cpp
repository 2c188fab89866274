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
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules.h"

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

  // The left-most column from fromX on that shows a pipe in the sky part of the playfield.
  static std::optional<int> leftmostPipeColumn(const QImage& shot, int fromX) {
    for (int x = fromX; x < shot.width(); ++x) {
      if (pipeRowsInColumn(shot, x) > 0) return x;
    }
    return std::nullopt;
  }

  // How far pair 2 stands left of a pair just come back at the right edge (X 338), as their
  // drawings show it: pair 2 starts at X 208 and moves 10 left on every scroll tick, so on the
  // 11th tick, when pair 1 comes back, the two stand 240 apart, give or take the cap's overhang:
  // a cap stands out 2 of the drawing's 52 pixels each side of the body (with its smoothed edge up
  // to 3 pixels at a pipe's 40), and an opening drawn low enough puts both of the recycled pair's
  // caps below the sky part looked at (seen once in about twenty runs). A tick off is 10. Pair 2 is
  // the left-most pipe right of the bird until it reaches it (16 ticks), the recycled pair the
  // left-most from 280 on.
  static constexpr int kCapOverhang = 4;
  static std::optional<int> pair2BehindTheRecycledPair(const QImage& shot) {
    const auto pair2 = leftmostPipeColumn(shot, 50);
    const auto recycled = leftmostPipeColumn(shot, 280);
    if (!pair2 || !recycled) return std::nullopt;
    return *recycled - *pair2;
  }

  // The next screenshot that equals the one before it: between two ticks nothing moves, so it
  // shows a finished repaint, not one caught half flushed.
  static QImage settled(const std::function<QImage()>& grab) {
    QImage previous = grab();
    for (int i = 0; i < 50; ++i) {
      QImage next = grab();
      if (next == previous) return next;
      previous = std::move(next);
    }
    return previous;
  }

  // The lift that one action gives the bird on screen, or nothing (and a failure) when it cannot
  // be measured. A fall tick is seen first (the bird a fall step lower than in the screenshot
  // before, which was begun before that tick), the action follows at once, and screenshots go on
  // until 750 ms after the earliest moment the tick can have come: the last one shows all that the
  // action did, however long the game took to take it, and is finished before the next tick is
  // due. The action is sent once, whatever happens: a Tab or a click moves the focus, and sending
  // it again would measure something else.
  std::optional<int> liftOnScreen(const std::function<void()>& action) const {
    QElapsedTimer clock;
    clock.start();
    qint64 previousBegun = clock.elapsed();
    std::optional<int> previous = birdTop(screenshot());
    std::optional<int> before;
    qint64 tickNotBefore = 0;
    // A tick comes every second; the cap only ends a wait for a clock that stopped.
    while (!before && clock.elapsed() < 10000) {
      QThread::msleep(15);
      const qint64 begun = clock.elapsed();
      const auto now = birdTop(screenshot());
      if (previous && now && *now - *previous == rules::FallStep) {
        before = now;
        tickNotBefore = previousBegun;
      }
      previous = now;
      previousBegun = begun;
    }
    if (!before) {
      ADD_FAILURE() << "no fall tick of the bird seen in 10 s (bird "
                    << (previous ? "at " + std::to_string(*previous) : "not on screen") << ")";
      return std::nullopt;
    }
    action();
    std::optional<QImage> last;
    while (clock.elapsed() < tickNotBefore + 750) {
      QThread::msleep(15);
      QImage shot = screenshot();
      if (clock.elapsed() >= tickNotBefore + 950) break;  // it may show the next tick
      last = std::move(shot);
    }
    if (!last) {
      ADD_FAILURE() << "no screenshot finished between the action and the next tick (the action "
                    << "ended " << clock.elapsed() - tickNotBefore << " ms after the tick)";
      return std::nullopt;
    }
    const auto after = birdTop(*last);
    if (!after) {
      ADD_FAILURE() << "the bird is not on screen after the action";
      return std::nullopt;
    }
    return *before - *after;
  }

  // Up-arrow presses reach the game whichever control holds the keyboard; they bring the bird
  // back up when a long test has let it sink.
  void raiseBirdIfLow() const {
    const auto top = birdTop(screenshot());
    if (top && *top > 260) {
      runTool("xdotool", {"key", "--repeat",
                          QString::number((*top - rules::BirdTop) / rules::FlapStep), "Up"});
      QThread::msleep(150);
    }
  }

  QProcess game_;
  QString window_;
};

TEST_F(Game, OpensAFramedForm1WindowWithTheDesignedClientArea) {
  EXPECT_EQ(runTool("xdotool", {"getwindowname", window_}), "Form1");
  EXPECT_EQ(clientSize(), QSize(rules::ClientWidth, rules::ClientHeight));
  const QString frame = runTool("xprop", {"-id", window_, "_NET_FRAME_EXTENTS"});
  EXPECT_TRUE(frame.contains('=')) << "the window manager framed it: " << frame.toStdString();
}

TEST_F(Game, UpKeyAndButtonClickEachLiftTheBirdAFlapOnScreen) {
  // Until the button is chosen, Space is no flap.
  EXPECT_EQ(liftOnScreen([this] { key("space"); }), 0);
  EXPECT_EQ(liftOnScreen([this] { key("Up"); }), rules::FlapStep);
  EXPECT_EQ(liftOnScreen([this] { clickAt(40, 464); }), rules::FlapStep);
  // The click gave the button the focus; the Up arrow still reaches the game, and Space on the
  // focused button is a click.
  EXPECT_EQ(liftOnScreen([this] { key("Up"); }), rules::FlapStep);
  EXPECT_EQ(liftOnScreen([this] { key("space"); }), rules::FlapStep);
  EXPECT_EQ(liftOnScreen([this] { key("Down"); }), 0);
}

TEST_F(Game, ClicksOnThePlayfieldAndTheGroundBarLeaveTheKeyboardWithTheButton) {
  clickAt(40, 464);  // the button takes the keyboard
  const struct {
    const char* what;
    int x, y;
  } spots[] = {{"sky", 70, 30}, {"ground bar", 300, 464}, {"score", 110, 464}, {"hits", 180, 464}};
  for (const auto& spot : spots) {
    SCOPED_TRACE(spot.what);
    clickAt(spot.x, spot.y);
    raiseBirdIfLow();
    EXPECT_EQ(liftOnScreen([this] { key("space"); }), rules::FlapStep);
  }
}

TEST_F(Game, TabAndShiftTabGiveTheButtonTheKeyboardAndKeepIt) {
  // At start the window holds the keyboard: Space is no flap.
  EXPECT_EQ(liftOnScreen([this] { key("space"); }), 0);
  for (const char* keys : {"Tab", "Tab", "shift+Tab", "shift+Tab"}) {
    SCOPED_TRACE(keys);
    key(keys);
    raiseBirdIfLow();
    EXPECT_EQ(liftOnScreen([this] { key("space"); }), rules::FlapStep);
  }
}

// It comes back on the 11th scroll tick, which is how far the other pairs have come by then.
TEST_F(Game, FirstPairReappearsAtTheRightEdgeOnThe11thScrollTick) {
  const QImage start = screenshot();
  ASSERT_EQ(pipeRowsInColumn(start, 358), 0) << "nothing stands at the right edge at start";
  const auto startTop = birdTop(start);
  ASSERT_TRUE(startTop.has_value());

  // Keep the bird in pair 1's opening (its top edge between 177 and 248 at every tick), so that
  // the pair leaves at the left instead of being hit: lift whenever it is lower than 205. Watch
  // the right edge until a pipe shows there (some eleven seconds; the cap only ends a wait for
  // clocks that stopped).
  QElapsedTimer clock;
  clock.start();
  QImage shot = start;
  while (pipeRowsInColumn(shot, 358) == 0 && clock.elapsed() < 60000) {
    const auto top = birdTop(shot);
    ASSERT_TRUE(top.has_value()) << "the bird left the view at " << clock.elapsed() << " ms";
    if (*top - *startTop + 200 > 205) key("Up");
    QThread::msleep(40);
    shot = screenshot();
  }
  ASSERT_GT(pipeRowsInColumn(shot, 358), 0) << "no pipe came back at the right edge in 60 s";
  shot = settled([this] { return screenshot(); });
  const auto behind = pair2BehindTheRecycledPair(shot);
  ASSERT_TRUE(behind.has_value()) << "pair 2 or the recycled pair is not on screen";
  EXPECT_NEAR(*behind, 240, kCapOverhang);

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

// Each run seeds the generator from a clock, so runs side by side draw different openings. Three
// runs keep the bird in pair 1's opening until the pair comes back at the right edge on the 11th
// tick with its first random opening; unseeded, all three would draw the same one, while seeded
// runs all agree only once in 348 * 348.
TEST_F(Game, RunsSideBySideDrawDifferentOpeningsForTheFirstRecycledPair) {
  struct Run {
    QString window;
    std::optional<QImage> recycled;
    std::optional<int> pair2Behind;
    QElapsedTimer sinceClick;
    int clickedAt = 0;  // the bird's top that the last clicks were made on
  };
  // Where the bird's first yellow row lies below its top edge (200 at start), and the hit counter
  // at 0 as every run draws it.
  const QImage first = screenshot();
  const auto firstTop = birdTop(first);
  ASSERT_TRUE(firstTop.has_value());
  const QImage noHits = first.copy(145, 448, 72, 32);
  const int birdOffset = *firstTop - 200;
  std::vector<std::unique_ptr<QProcess>> others;
  std::vector<Run> runs(3);
  runs[0].window = window_;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    auto& process = others.emplace_back(std::make_unique<QProcess>());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(SKYHOP_BINARY), {});
    ASSERT_TRUE(process->waitForStarted());
    const QString found =
        runTool("xdotool", {"search", "--all", "--sync", "--onlyvisible", "--pid",
                            QString::number(process->processId()), "--name", "^Form1$"});
    ASSERT_FALSE(found.isEmpty()) << "run " << i << " showed no window";
    runs[i].window = found.section('\n', 0, 0);
    for (std::size_t j = 0; j < i; ++j) ASSERT_NE(runs[i].window, runs[j].window);
  }
  const auto grab = [](const Run& run) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(run.window.toULongLong())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  // Side by side, so that no window hides part of another from the screenshots.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runTool("xdotool",
            {"windowmove", "--sync", runs[i].window, QString::number(20 + 420 * i), "40"});
  }
  // A moved window repaints what the others covered; until then its pixels are not its own.
  for (const Run& run : runs) {
    QElapsedTimer waited;
    waited.start();
    while (!birdTop(settled([&] { return grab(run); })) && waited.elapsed() < 30000) {
    }
  }

  QElapsedTimer clock;
  clock.start();
  const auto pending = [&] {
    return std::any_of(runs.begin(), runs.end(), [](const Run& run) { return !run.recycled; });
  };
  while (pending() && clock.elapsed() < 60000) {
    for (Run& run : runs) {
      if (run.recycled) continue;
      const QImage shot = grab(run);
      if (pipeRowsInColumn(shot, 358) > 0) {
        const QImage whole = settled([&] { return grab(run); });
        run.recycled = whole.copy(338, 0, 40, 448);
        run.pair2Behind = pair2BehindTheRecycledPair(whole);
        continue;
      }
      // Pair 1's opening is 177 to 248: lift with the button whenever the bird is below 212,
      // as many clicks as bring it back to 198-212 however far it fell since the last look (on
      // a busy machine a round of three screenshots can outlast a tick), and not again before
      // the window has shown the last lift.
      const auto top = birdTop(shot);
      ASSERT_TRUE(top.has_value()) << "a bird left the view";
      const int below = *top - birdOffset - 212;
      const bool shown = !run.sinceClick.isValid() ||
                         (*top != run.clickedAt && run.sinceClick.elapsed() > 200) ||
                         run.sinceClick.elapsed() > 2000;
      if (below > 0 && shown) {
        runTool("xdotool", {"mousemove", "--window", run.window, "40", "464", "click", "--repeat",
                            QString::number((below - 1) / 15 + 1), "1"});
        run.sinceClick.start();
        run.clickedAt = *top;
      }
    }
    QThread::msleep(20);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    ASSERT_TRUE(runs[i].recycled.has_value()) << "pair 1 never came back at the right edge";
    // The 11th tick, not a pair the bird hit coming in from beyond the edge.
    ASSERT_TRUE(runs[i].pair2Behind.has_value()) << "pair 2 or the recycled pair is not on screen";
    EXPECT_NEAR(*runs[i].pair2Behind, 240, kCapOverhang);
    EXPECT_EQ(grab(runs[i]).copy(145, 448, 72, 32), noHits) << "the bird hit a pipe";
  }
  const bool allAlike =
      *runs[0].recycled == *runs[1].recycled && *runs[1].recycled == *runs[2].recycled;
  EXPECT_FALSE(allAlike) << "three runs drew the same opening";
  if (allAlike) {
    QTemporaryFile kept(QDir::temp().filePath(QStringLiteral("skyhop-e2e-opening-XXXXXX.png")));
    kept.setAutoRemove(false);
    if (kept.open() && runs[0].recycled->save(&kept, "PNG")) {
      ADD_FAILURE() << "the opening is in " << kept.fileName().toStdString();
    }
  }
  for (auto& process : others) {
    process->kill();
    process->waitForFinished();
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
