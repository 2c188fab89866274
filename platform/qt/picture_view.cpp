#include "picture_view.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "control_sync.h"
#include "pictures.h"

namespace shell {

namespace {

// A whole scaled copy bigger than this is not made: drawing the damaged part from the picture
// costs a little more per repaint, and keeping 32 MB per 4K sky costs far more. 1024 x 1024
// covers the window at its own size at display scales up to 2.
constexpr qsizetype kMaxCopyBytes = qsizetype{4} << 20;

// The ratio of the pixels actually painted on: the window's backing store, or an image handed
// to render() or grab() that may be finer than the screen.
qreal paintedPixelRatio(const QPainter& painter, const QWidget& widget) {
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  return target != nullptr ? target->devicePixelRatio() : widget.devicePixelRatioF();
}

// Enlarging only interpolates, which QPainter's bilinear filter does in half the time of
// QImage's smooth scaling.
QImage enlarged(const QImage& source, QSize size) {
  if (size == source.size()) return source;
  QImage image(size, source.format());
  if (image.isNull()) return image;  // too large to allocate: nothing is drawn at this size
  QPainter painter(&image);
  if (!painter.isActive()) return image;  // no memory for it: a null image, drawn as nothing
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(), size), source);
  return image;
}

}  // namespace

PictureView::PictureView(const TImage& image, QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);  // a picture never takes the keyboard, not even by a click
  sync(image);
}

void PictureView::sync(const TImage& image) {
  syncControl(*this, image);
  if (picture_ == nullptr || image.Bitmap != bitmap_ || image.WrapMode != wrapMode_) {
    show(image.Bitmap, image.WrapMode);
  }
}

void PictureView::show(const std::string& bitmap, TImageWrapMode mode) {
  picture_ = &pictureNamed(bitmap);
  bitmap_ = bitmap;
  wrapMode_ = mode;
  shrunk_ = {};
  copy_ = {};
  // A stretched opaque picture covers the widget entirely: nothing beneath needs painting.
  setAttribute(Qt::WA_OpaquePaintEvent, picture_->opaque && wrapMode_ == TImageWrapMode::Stretch);
  update();
}

void PictureView::resizeEvent(QResizeEvent* /*event*/) { copy_ = {}; }

QSize PictureView::deviceSizeFor(const QImage& source, qreal ratio) const {
  const Qt::AspectRatioMode aspect =
      wrapMode_ == TImageWrapMode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
  return source.size().scaled((QSizeF(size()) * ratio).toSize(), aspect);
}

const QImage& PictureView::shrunkFor(const QImage& source, QSize device, qreal ratio) {
  const QSize size(std::min(device.width(), source.width()),
                   std::min(device.height(), source.height()));
  if (size == source.size()) return source;
  if (shrunk_.size != size || shrunk_.image.isNull()) {
    shrunk_ = {source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), size};
  }
  shrunk_.image.setDevicePixelRatio(ratio);
  return shrunk_.image;
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  // A painter can fail to begin (an X visual Qt cannot draw on, a backing store that could not be
  // allocated): Qt has said so, and there is nothing to draw on this time.
  if (!painter.isActive() || painter.paintEngine() == nullptr) return;
  const qreal ratio = paintedPixelRatio(painter, *this);
  const QImage& source = picture_->forPixelRatio(ratio);
  const QSize device = deviceSizeFor(source, ratio);
  if (device.isEmpty()) return;
  const QSizeF shown = QSizeF(device) / ratio;
  const QPoint origin((width() - shown.toSize().width()) / 2,
                      (height() - shown.toSize().height()) / 2);

  const QImage* drawing = &copy_.image;
  if (copy_.size != device || copy_.image.isNull()) {
    if (qsizetype{device.width()} * device.height() * 4 <= kMaxCopyBytes) {
      copy_ = {enlarged(shrunkFor(source, device, ratio), device), device};
      copy_.image.setDevicePixelRatio(ratio);
      shrunk_ = {};  // the copy stands in for it until the size changes
    } else {
      drawing = &shrunkFor(source, device, ratio);
    }
  }

  // Qt copies pixels straight across, and filters only what it must, inside a rectangular clip;
  // a region of several rectangles (a tick moves many widgets) sends every row through its
  // general span blender and its thread pool, eight times slower.
  const bool copies = drawing->size() == device;
  if (!copies) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A region of one rectangle is already the painter's clip.
  const bool oneRectangle = event->region().rectCount() == 1;
  for (const QRect& rect : event->region()) {
    if (!oneRectangle) painter.setClipRect(rect);
    if (copies && drawing->devicePixelRatio() == ratio) {
      painter.drawImage(origin, *drawing);
    } else if (copies) {
      // One device pixel for each of the drawing's, which Qt copies straight across only when
      // the painter's transform ends up as a plain translation. (Qt shows an image at its own
      // pixel ratio, which a drawing decoded from an @2x file carries.)
      const qreal toDevice = drawing->devicePixelRatio() / ratio;
      painter.save();
      painter.translate(origin);
      painter.scale(toDevice, toDevice);
      painter.drawImage(QPointF(), *drawing);
      painter.restore();
    } else {
      painter.drawImage(QRectF(origin, shown), *drawing);
    }
  }
}

}  // namespace shell
