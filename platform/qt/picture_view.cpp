#include "picture_view.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures.h"

namespace shell {

namespace {

// The ratio of the pixels actually painted on: the window's backing store, or an image handed
// to render() or grab() that may be finer than the screen.
qreal paintedPixelRatio(const QPainter& painter, const QWidget& widget) {
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  return target != nullptr ? target->devicePixelRatio() : widget.devicePixelRatioF();
}

geometry::Rect areaOf(const QWidget& widget, qreal ratio) {
  return geometry::deviceRect(0, 0, static_cast<float>(widget.width()),
                              static_cast<float>(widget.height()), ratio);
}

QRect toQRect(const geometry::Rect& rect) {
  return {rect.left, rect.top, rect.width(), rect.height()};
}

geometry::Rect fromQRect(const QRect& rect) {
  return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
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
  if (incomplete_) {
    incomplete_ = false;
    update();
  }
  syncAt(devicePixelRatioF());
}

void PictureView::syncAt(qreal ratio) {
  geometry::Damage& damage = damage_;
  damage.clear();
  layers_.sync(ratio, areaOf(*this, ratio), damage);
  ratio_ = ratio;
  if (damage.empty()) return;
  // One region for all that changed, made in the form Qt keeps regions in: marking each
  // rectangle dirty on its own would have Qt merge it into the others, at a cost that grows
  // with each.
  logical_.clear();
  for (const geometry::Rect& rect : damage.rects()) {
    logical_.push_back(geometry::logicalCover(rect, ratio));
  }
  geometry::inBands(logical_, bands_);
  region_.clear();
  for (const geometry::Rect& band : bands_) {
    region_.push_back(toQRect(band));
  }
  QRegion region;
  region.setRects(region_.data(), static_cast<int>(region_.size()));
  update(region);
}

QRect PictureView::shownRect(const TImage& image) const {
  // Each edge is within half a device pixel of a whole logical unit: the nearest one is its own.
  const qreal ratio = ratio_ > 0 ? ratio_ : devicePixelRatioF();
  const geometry::Rect placed = layers_.placedRect(image);
  const auto logical = [ratio](int device) { return geometry::rounded(device / ratio); };
  const int left = logical(placed.left);
  const int top = logical(placed.top);
  return {left, top, std::max(0, logical(placed.right) - left),
          std::max(0, logical(placed.bottom) - top)};
}

std::uint32_t PictureView::background() const {
  return palette().color(backgroundRole()).rgb() | 0xff000000u;
}

bool PictureView::composeInPlace(QPainter& painter, qreal ratio, const geometry::Damage& parts) {
  // Only where the logical parts Qt repaints are whole device pixels, and only into an image
  // whose pixels are ours: an opaque frame is the same in either format.
  if (ratio != std::floor(ratio)) return false;
  QPaintDevice* device = painter.paintEngine()->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto& image = *static_cast<QImage*>(device);
  if (image.format() != QImage::Format_RGB32 &&
      image.format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  const QTransform toDevice = painter.deviceTransform();
  if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio ||
      toDevice.dx() != std::floor(toDevice.dx()) || toDevice.dy() != std::floor(toDevice.dy()) ||
      toDevice.dx() < 0 || toDevice.dy() < 0) {
    return false;
  }
  const int left = static_cast<int>(toDevice.dx());
  const int top = static_cast<int>(toDevice.dy());
  if (left >= image.width() || top >= image.height()) return true;  // nothing of it shows
  const std::ptrdiff_t stride = image.bytesPerLine() / 4;
  layers_.compose({reinterpret_cast<std::uint32_t*>(image.bits()) + top * stride + left,
                   image.width() - left, image.height() - top, stride},
                  parts, background());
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
  if (ratio <= 0 || applied <= 0) return;
  if (ratio != ratio_) syncAt(ratio);
  geometry::Damage& parts = parts_;
  parts.clear();
  const geometry::Rect area = areaOf(*this, ratio);
  // A region's rectangles never overlap, nor do their device pixels at a whole ratio; at any
  // other, rounding outwards can make neighbours share a row or a column.
  const bool apart = ratio == std::floor(ratio);
  for (const QRect& rect : event->region()) {
    const geometry::Rect device =
        geometry::intersected(geometry::deviceCover(fromQRect(rect), ratio), area);
    if (device.empty()) continue;
    if (apart) {
      parts.addApart(device);
    } else {
      parts.add(device);
    }
  }
  if (composeInPlace(painter, ratio, parts)) return;

  // Each part composed on its own and copied across one for one, in device pixels, whatever
  // scale the painter applies of its own. Qt copies pixels straight across only inside a clip of
  // one rectangle: a region of several sends every row through its general span blender.
  painter.setWorldTransform(QTransform::fromScale(1 / applied, 1 / applied));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const bool onePart = parts.rects().size() == 1;
  for (const geometry::Rect& part : parts.rects()) {
    QImage pixels(part.width(), part.height(), QImage::Format_RGB32);
    if (pixels.isNull()) {
      incomplete_ = true;  // no memory for it now
      continue;
    }
    geometry::Damage only;
    only.add(part);
    layers_.composeAt({reinterpret_cast<std::uint32_t*>(pixels.bits()), pixels.width(),
                       pixels.height(), pixels.bytesPerLine() / 4},
                      part.left, part.top, only, background());
    if (!onePart) painter.setClipRect(toQRect(part));
    painter.drawImage(QPoint(part.left, part.top), pixels);
  }
}

}  // namespace shell
