#include "picture_view.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace shell {

namespace {

// The ratio of the pixels actually painted on: the window's backing store, or an image handed
// to render() or grab() that may be finer than the screen.
qreal paintedPixelRatio(const QPainter& painter, const QWidget& widget) {
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  return target != nullptr ? target->devicePixelRatio() : widget.devicePixelRatioF();
}

composition::Rect areaOf(const QWidget& widget, qreal ratio) {
  return composition::deviceRect(0, 0, static_cast<float>(widget.width()),
                                 static_cast<float>(widget.height()), ratio);
}

// The logical rectangle that holds a device one.
QRect toLogical(const composition::Rect& rect, qreal ratio) {
  const int left = static_cast<int>(std::floor(rect.left / ratio));
  const int top = static_cast<int>(std::floor(rect.top / ratio));
  const int right = static_cast<int>(std::ceil(rect.right / ratio));
  const int bottom = static_cast<int>(std::ceil(rect.bottom / ratio));
  return {left, top, right - left, bottom - top};
}

// The device rectangle that holds a logical one.
QRect toDevice(const QRect& rect, qreal ratio) {
  const int left = static_cast<int>(std::floor(rect.left() * ratio));
  const int top = static_cast<int>(std::floor(rect.top() * ratio));
  const int right = static_cast<int>(std::ceil((rect.right() + 1) * ratio));
  const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * ratio));
  return {left, top, right - left, bottom - top};
}

}  // namespace

PictureView::PictureView(const TForm& form, QWidget* parent)
    : QWidget(parent),
      layers_(form, [](const std::string& name, double scale) -> const composition::Pixels& {
        return pictureNamed(name).pixelsFor(scale);
      }) {
  setFocusPolicy(Qt::NoFocus);  // a picture never takes the keyboard, not even by a click
  // Every pixel is painted from the frame: nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void PictureView::sync() {
  if (geometry() != parentWidget()->rect()) setGeometry(parentWidget()->rect());
  syncAt(devicePixelRatioF());
}

void PictureView::syncAt(qreal ratio) {
  layers_.sync(ratio, areaOf(*this, ratio), damage_);
  ratio_ = ratio;
  const std::vector<composition::Rect>& rects = damage_.rects();
  for (; requested_ < rects.size(); ++requested_) update(toLogical(rects[requested_], ratio));
}

QRect PictureView::shownRect(const TImage& image) const {
  // Each edge is within half a device pixel of a whole logical unit: the nearest one is its own.
  const qreal ratio = ratio_ > 0 ? ratio_ : devicePixelRatioF();
  const composition::Rect placed = layers_.placedRect(image);
  const auto logical = [ratio](int device) { return static_cast<int>(std::lround(device / ratio)); };
  const int left = logical(placed.left);
  const int top = logical(placed.top);
  return {left, top, std::max(0, logical(placed.right) - left),
          std::max(0, logical(placed.bottom) - top)};
}

bool PictureView::composeAt(qreal ratio) {
  if (ratio != ratio_) syncAt(ratio);
  const composition::Rect area = areaOf(*this, ratio);
  if (frame_.width() != area.width() || frame_.height() != area.height()) {
    frame_ = {};  // the old frame goes before the new one is made
    frame_ = QImage(area.width(), area.height(), QImage::Format_RGB32);
    if (frame_.isNull()) return false;  // no memory for it: the damage waits for the next paint
    damage_.add(area);
  }
  const QColor background = palette().color(backgroundRole());
  layers_.compose({reinterpret_cast<std::uint32_t*>(frame_.bits()), frame_.width(),
                   frame_.height(), frame_.bytesPerLine() / 4},
                  damage_, background.rgb() | 0xff000000u);
  damage_.clear();
  requested_ = 0;
  return true;
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // A painter can fail to begin (an X visual Qt cannot draw on, a backing store that could not be
  // allocated): Qt has said so, and there is nothing to draw on this time.
  if (!painter.isActive() || painter.paintEngine() == nullptr) return;
  const qreal ratio = paintedPixelRatio(painter, *this);
  const qreal applied = painter.deviceTransform().m11();
  if (ratio <= 0 || applied <= 0 || !composeAt(ratio)) return;
  // The frame's pixels go across one for one, in device pixels, whatever scale the painter
  // applies of its own; every pixel of the frame is opaque.
  painter.setWorldTransform(QTransform::fromScale(1 / applied, 1 / applied));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Qt copies pixels straight across only inside a clip of one rectangle: a region of several
  // (a tick moves many pictures) sends every row through its general span blender.
  const bool oneRectangle = event->region().rectCount() == 1;
  for (const QRect& rect : event->region()) {
    const QRect part = toDevice(rect, ratio) & frame_.rect();
    if (part.isEmpty()) continue;
    if (!oneRectangle) painter.setClipRect(part);
    painter.drawImage(part.topLeft(), frame_, part);
  }
}

}  // namespace shell
