#include "picture_view.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include "pictures.h"

namespace shell {

namespace {

// Shrinking needs QImage's smooth scaling, which averages every source pixel a target pixel
// covers; enlarging only interpolates, which QPainter's bilinear filter does in half the time.
bool enlarges(QSize from, QSize to) {
  return to.width() > from.width() && to.height() > from.height();
}

QImage scaledTo(const QImage& source, QSize size) {
  if (!enlarges(source.size(), size)) {
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage image(size, source.format());
  if (image.isNull()) return image;  // too large to allocate: nothing is drawn at this size
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(), size), source);
  return image;
}

}  // namespace

PictureView::PictureView(const TImage& image, QWidget* parent)
    : QWidget(parent), picture_(pictureNamed(image.Bitmap)), wrapMode_(image.WrapMode) {
  // A stretched opaque picture covers the widget entirely: nothing beneath needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent, picture_.opaque && wrapMode_ == TImageWrapMode::Stretch);
}

bool PictureView::hasScaledFor(qreal ratio) const {
  return !scaled_.isNull() && scaledFor_ == size() && scaledAtRatio_ == ratio;
}

const QPixmap& PictureView::scaledFor(qreal ratio) {
  if (!hasScaledFor(ratio)) {
    const QImage& source = picture_.forPixelRatio(ratio);
    const Qt::AspectRatioMode aspect =
        wrapMode_ == TImageWrapMode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    scaled_ = QPixmap::fromImage(scaledTo(source, source.size().scaled(size() * ratio, aspect)));
    scaled_.setDevicePixelRatio(ratio);
    scaledFor_ = size();
    scaledAtRatio_ = ratio;
  }
  return scaled_;
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // A painter can fail to begin (an X visual Qt cannot draw on, a backing store that could not be
  // allocated): Qt has said so, and there is nothing to draw on this time.
  if (!painter.isActive() || painter.paintEngine() == nullptr) return;
  // The ratio of the pixels actually painted on: the window's backing store, or an image handed
  // to render() or grab() that may be finer than the screen.
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  const qreal ratio = target != nullptr ? target->devicePixelRatioF() : devicePixelRatioF();
  const Qt::AspectRatioMode aspect =
      wrapMode_ == TImageWrapMode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;

  // Only the first repaint at a size draws directly: the size is a passing one in a drag, or it
  // stays, and then every later repaint copies.
  const bool firstAtThisSize = drawnDirectlyAt_ != size() || drawnDirectlyAtRatio_ != ratio;
  if (!hasScaledFor(ratio) && firstAtThisSize && event->region() == QRegion(rect())) {
    drawnDirectlyAt_ = size();
    drawnDirectlyAtRatio_ = ratio;
    const QImage& source = picture_.forPixelRatio(ratio);
    const QSize device = source.size().scaled(size() * ratio, aspect);
    if (enlarges(source.size(), device)) {
      const QSize shown = (QSizeF(device) / ratio).toSize();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(
          QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
          source);
      return;
    }
  }

  const QPixmap& scaled = scaledFor(ratio);
  const QSize shown = scaled.deviceIndependentSize().toSize();
  const QPoint origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  // Qt copies pixels straight across only inside a rectangular clip; a region of several
  // rectangles (a tick moves many widgets) sends every row through its general span blender and
  // its thread pool, eight times slower.
  for (const QRect& rect : event->region()) {
    painter.setClipRect(rect);
    painter.drawPixmap(origin, scaled);
  }
}

}  // namespace shell
