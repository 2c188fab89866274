#include "picture_view.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include "pictures.h"

namespace shell {

PictureView::PictureView(const TImage& image, QWidget* parent)
    : QWidget(parent), picture_(pictureNamed(image.Bitmap)), wrapMode_(image.WrapMode) {
  // A stretched opaque picture covers the widget entirely: nothing beneath needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent, picture_.opaque && wrapMode_ == TImageWrapMode::Stretch);
}

const QPixmap& PictureView::scaledFor(qreal ratio) {
  if (scaled_.isNull() || scaledFor_ != size() || scaledAtRatio_ != ratio) {
    const QImage& source = picture_.forPixelRatio(ratio);
    const Qt::AspectRatioMode aspect =
        wrapMode_ == TImageWrapMode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    scaled_ = QPixmap::fromImage(source.scaled(size() * ratio, aspect, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    scaledFor_ = size();
    scaledAtRatio_ = ratio;
  }
  return scaled_;
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // The ratio of the pixels actually painted on: the window's backing store, or an image handed
  // to render() or grab() that may be finer than the screen.
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  const QPixmap& scaled =
      scaledFor(target != nullptr ? target->devicePixelRatioF() : devicePixelRatioF());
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
