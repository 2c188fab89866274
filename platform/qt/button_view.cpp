#include "button_view.h"

#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "button_look.h"
#include "control_sync.h"
#include "keymap.h"
#include "shell_core.h"

namespace shell {

namespace {

// An upward arrow drawn as a vector shape at whatever size and pixel ratio it is asked for, so it
// is sharp at every display scale (the style's own arrow indicator is a fixed, tiny triangle).
class UpArrowIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal side = std::min(rect.width(), rect.height());
    const QPointF centre = QRectF(rect).center();
    QPainterPath arrow;
    for (const look::UnitPoint& point : look::kArrowPolygon) {
      const QPointF at = centre + QPointF(point.x * side, point.y * side);
      if (arrow.elementCount() == 0) {
        arrow.moveTo(at);
      } else {
        arrow.lineTo(at);
      }
    }
    arrow.closeSubpath();
    const look::Rgba colour =
        mode == QIcon::Disabled ? look::kArrowDisabledColour : look::kArrowColour;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(colour.red, colour.green, colour.blue, colour.alpha));
    painter->drawPath(arrow);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Qt asks again on every repaint of the button (a pipe passing behind the ground bar): the
  // arrow is drawn once per size, state and scale.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    for (const Drawn& drawn : drawn_) {
      if (drawn.size == size && drawn.mode == mode && drawn.scale == scale) return drawn.pixmap;
    }
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (!painter.isActive()) return pixmap;  // an empty size: nothing to draw on
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    painter.end();
    if (drawn_.size() >= kMaxDrawn) drawn_.erase(drawn_.begin());
    drawn_.push_back({size, mode, scale, pixmap});
    return pixmap;
  }

  QIconEngine* clone() const override { return new UpArrowIconEngine; }

 private:
  struct Drawn {
    QSize size;
    QIcon::Mode mode;
    qreal scale;
    QPixmap pixmap;
  };
  static constexpr std::size_t kMaxDrawn = 8;  // normal, active, disabled at a scale or two
  std::vector<Drawn> drawn_;
};

}  // namespace

ButtonView::ButtonView(std::function<void()> onClick, QWidget* parent)
    : QToolButton(parent), onClick_(std::move(onClick)) {
  setFocusPolicy(Qt::StrongFocus);
  const int side = static_cast<int>(look::kArrowSide);
  setIconSize(QSize(side, side));
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] { onClick_(); });
}

void ButtonView::sync(const TButton& button) {
  syncControl(*this, button, shownHint_);
  const bool arrow = button.StyleLookup == look::kArrowUpStyle;
  if (showsArrow_ != arrow) {
    showsArrow_ = arrow;
    setToolButtonStyle(arrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    setIcon(arrow ? QIcon(new UpArrowIconEngine) : QIcon());
  }
  if (button.Text == shownText_) return;
  shownText_ = button.Text;
  const QString text = QString::fromStdString(button.Text);
  if (text != this->text()) {
    setText(text);
    // What a screen reader says for a button without a hint, also when the look shows no caption.
    if (button.Hint.empty()) setAccessibleName(text);
  }
}

bool ButtonView::isActivationKey(const QKeyEvent& event) {
  return activatesButton(virtualKeyOf(event), shiftStateOf(event.modifiers()));
}

void ButtonView::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(*event)) {
    event->accept();
    onClick_();
  } else {
    event->ignore();
  }
}

void ButtonView::keyReleaseEvent(QKeyEvent* event) {
  if (isActivationKey(*event)) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace shell
