#include "picture_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "pictures.h"

namespace shell {

PictureView::PictureView(const TImage& image, QWidget* parent)
    : QWidget(parent), picture_(pictureNamed(image.Bitmap)), wrapMode_(image.WrapMode) {
  // A stretched opaque picture covers the widget entirely: nothing beneath needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent, picture_.opaque && wrapMode_ == TImageWrapMode::Stretch);
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (width() <= 0 || height() <= 0) return;
  const qreal ratio = devicePixelRatioF();
  if (scaled_.isNull() || scaledFor_ != size() || scaledAtRatio_ != ratio) {
    const QImage& source = picture_.forPixelRatio(ratio);
    const Qt::AspectRatioMode aspect =
        wrapMode_ == TImageWrapMode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    scaled_ = QPixmap::fromImage(source.scaled(size() * ratio, aspect, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    scaledFor_ = size();
    scaledAtRatio_ = ratio;
  }
  const QSize shown = scaled_.deviceIndependentSize().toSize();
  const QPoint origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.drawPixmap(origin, scaled_);
}

}  // namespace shell
