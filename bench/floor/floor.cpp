// The yardstick for the game's costs: a plain Qt Widgets program of the game's shape and none of
// its rules. One window, a picture stretched over it, a bar at the bottom with a tool button and
// two labels, and two precise one-second clocks that each move a small child. Whatever this
// costs, any Qt program of that shape costs; bench/compare.sh shows what the game costs above it.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class Backdrop : public QWidget {
 public:
  explicit Backdrop(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.drawPixmap(rect(), picture_);
  }

 private:
  QPixmap picture_{QStringLiteral(":/pictures/bg.png")};
};

QWidget* colouredBlock(QWidget* parent, QColor colour, QRect geometry) {
  auto* block = new QWidget(parent);
  QPalette palette = block->palette();
  palette.setColor(QPalette::Window, colour);
  block->setPalette(palette);
  block->setAutoFillBackground(true);
  block->setGeometry(geometry);
  return block;
}

// Moves a child by a step; one that leaves its parent comes back in at the other side.
void stepWithin(QWidget* child, QPoint step) {
  const QSize room = child->parentWidget()->size();
  QPoint to = child->pos() + step;
  if (to.x() + child->width() < 0) to.setX(room.width());
  if (to.y() > room.height()) to.setY(-child->height());
  child->move(to);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Form1"));
  window.resize(378, 480);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* backdrop = new Backdrop(&window);
  column->addWidget(backdrop, 1);

  auto* bar = new QWidget(&window);
  bar->setFixedHeight(32);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* button = new QToolButton(bar);
  button->setArrowType(Qt::UpArrow);
  button->setAutoRaise(true);
  button->setFixedSize(80, 32);
  row->addWidget(button);
  row->addWidget(new QLabel(QStringLiteral("0"), bar));
  row->addWidget(new QLabel(QStringLiteral("0"), bar));
  row->addStretch();
  column->addWidget(bar);

  QWidget* sinking = colouredBlock(backdrop, Qt::yellow, {16, 200, 33, 25});
  QWidget* drifting = colouredBlock(backdrop, Qt::darkGreen, {312, 0, 40, 150});

  QTimer sinkClock;
  QTimer driftClock;
  for (QTimer* clock : {&sinkClock, &driftClock}) {
    clock->setTimerType(Qt::PreciseTimer);
    clock->setInterval(1000);
  }
  QObject::connect(&sinkClock, &QTimer::timeout, [sinking] { stepWithin(sinking, {0, 10}); });
  QObject::connect(&driftClock, &QTimer::timeout, [drifting] { stepWithin(drifting, {-10, 0}); });
  sinkClock.start();
  driftClock.start();

  window.show();
  return QApplication::exec();
}
