// The game's scene and rules written the way most Qt Widgets programs would write them, with none
// of the game's own layers: every picture a child widget that paints its pixmap smoothly
// stretched over itself on every paint, the alignment done by hand on resize, two one-second
// clocks. It does the same visible work as the game; bench/compare.sh measures the game beside
// it.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>
#include <array>

namespace {

// Paints its pixmap stretched over its whole rectangle on every paint, with smooth filtering; no
// scaled copy is kept between paints.
class PictureWidget : public QWidget {
 public:
  // The pixmap is loaded once, from the resource path built from the name.
  PictureWidget(const QString& name, QRect geometry, QWidget* parent)
      : QWidget(parent), pixmap_(QStringLiteral(":/pictures/%1.png").arg(name)) {
    setGeometry(geometry);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), pixmap_);
  }

 private:
  QPixmap pixmap_;
};

class GameWindow : public QWidget {
 public:
  GameWindow() {
    setWindowTitle(QStringLiteral("Form1"));
    resize(378, 480);
    // Creation order is stacking order: the sky, the pipes, the bird, the ground bar.
    sky_ = new PictureWidget(QStringLiteral("bg"), {0, 0, 378, 448}, this);
    // Each pair's gap lies between the top pipe's bottom and the bottom pipe's top: pair 0 leaves
    // 248 - 177 = 71 pixels.
    pairs_[0].bottom = new PictureWidget(QStringLiteral("pipeBottom"), {104, 248, 40, 201}, this);
    pairs_[0].top = new PictureWidget(QStringLiteral("pipeUp"), {104, 0, 40, 177}, this);
    pairs_[1].top = new PictureWidget(QStringLiteral("pipeUp"), {208, 0, 40, 73}, this);
    pairs_[1].bottom = new PictureWidget(QStringLiteral("pipeBottom"), {208, 152, 40, 296}, this);
    pairs_[2].bottom = new PictureWidget(QStringLiteral("pipeBottom"), {312, 360, 40, 88}, this);
    pairs_[2].top = new PictureWidget(QStringLiteral("pipeUp"), {312, 0, 40, 297}, this);
    bird_ = new PictureWidget(QStringLiteral("bird"), {16, 200, 33, 25}, this);
    ground_ = new PictureWidget(QStringLiteral("fg"), {0, 448, 378, 32}, this);

    // A child of the ground bar, so it follows the bar when resizeEvent moves it.
    auto* up = new QToolButton(ground_);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRaise(true);
    up->setFocusPolicy(Qt::NoFocus);  // the arrow keys stay with the window
    up->setGeometry(0, 0, 80, 32);
    connect(up, &QToolButton::clicked, this, [this] { lift(); });
    score_ = new QLabel(QStringLiteral("0"), ground_);
    score_->setGeometry(80, 0, 65, 32);
    hits_ = new QLabel(QStringLiteral("0"), ground_);
    hits_->setGeometry(145, 0, 72, 32);

    // Strong focus taken here is what lets keyPressEvent receive the Up key.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    // Both clocks start before the event loop runs, so their first timeouts arrive once the window
    // is shown.
    for (QTimer* clock : {&fallClock_, &scrollClock_}) {
      clock->setTimerType(Qt::PreciseTimer);
      clock->setInterval(1000);
      clock->start();
    }
    connect(&fallClock_, &QTimer::timeout, this, [this] { fall(); });
    connect(&scrollClock_, &QTimer::timeout, this, [this] { scroll(); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up) lift();
  }

  // Only sky and ground follow the window size; pipes and bird keep their positions. A
  // 480-pixel-high window gives a 448-pixel sky.
  void resizeEvent(QResizeEvent* /*event*/) override {
    ground_->setGeometry(0, height() - 32, width(), 32);
    sky_->setGeometry(0, 0, width(), height() - 32);
  }

 private:
  struct Pair {
    QWidget* top = nullptr;
    QWidget* bottom = nullptr;
  };

  // Each key press or button click moves the bird 15 pixels up, with no bound at the top.
  void lift() { bird_->move(bird_->x(), bird_->y() - 15); }

  // The count lives only in the label text, parsed and re-rendered on each step.
  static void increment(QLabel* counter) {
    counter->setText(QString::number(counter->text().toInt() + 1));
  }

  // Counts a hit and moves both pipes of the pair to the window frame's width, keeping their
  // heights.
  void throwOut(Pair& pair) {
    increment(hits_);
    const int x = frameGeometry().width();
    pair.top->move(x, pair.top->y());
    pair.bottom->move(x, pair.bottom->y());
  }

  // Each second the bird drops 25 pixels, then both tests run for every pair; each can call
  // throwOut, so one pair may count two hits in a tick.
  void fall() {
    bird_->move(bird_->x(), bird_->y() + 25);
    const int birdRight = bird_->x() + bird_->width();
    for (Pair& pair : pairs_) {
      // Bottom pipe test: its left edge at or left of the bird's right edge, and its top at or
      // above the bird's top.
      if (pair.bottom->x() <= birdRight && pair.bottom->y() <= bird_->y()) throwOut(pair);
      if (pair.top->x() <= birdRight && bird_->y() <= pair.top->y() + pair.top->height()) {
        throwOut(pair);
      }
    }
  }

  // All pairs move 10 pixels left first, then any pair whose top pipe's left edge has passed the
  // sky's left edge is placed back against the sky's right edge.
  void scroll() {
    for (Pair& pair : pairs_) {
      pair.top->move(pair.top->x() - 10, pair.top->y());
      pair.bottom->move(pair.bottom->x() - 10, pair.bottom->y());
    }
    for (Pair& pair : pairs_) {
      if (!(sky_->x() > pair.top->x())) continue;
      pair.top->move(sky_->width() - pair.top->width(), pair.top->y());
      pair.bottom->move(sky_->width() - pair.bottom->width(), pair.bottom->y());
      increment(score_);
      // The top pipe's height h is drawn from 0 up to sky height - 100, and the bottom pipe starts
      // 70 below it: with a 448 sky and h = 100, it sits at 170 and is 278 high.
      const int range = sky_->height() - 100;
      const int h = range > 0 ? QRandomGenerator::global()->bounded(range) : 0;
      pair.top->resize(pair.top->width(), h);
      pair.bottom->setGeometry(pair.bottom->x(), h + 70, pair.bottom->width(),
                               sky_->height() - h - 70);
    }
  }

  QWidget* sky_ = nullptr;
  std::array<Pair, 3> pairs_;
  QWidget* bird_ = nullptr;
  QWidget* ground_ = nullptr;
  QLabel* score_ = nullptr;
  QLabel* hits_ = nullptr;
  // Held by value, so the clocks stop and are destroyed with the window.
  QTimer fallClock_;
  QTimer scrollClock_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  GameWindow window;
  window.show();
  return QApplication::exec();
}
