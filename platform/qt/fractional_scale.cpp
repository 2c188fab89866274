#include "fractional_scale.h"

#include <QChildEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace shell {

FractionalScale::FractionalScale(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
  const bool helping = needsHelp(window_->devicePixelRatioF());
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    watch(widget);
    if (helping) widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
}

void FractionalScale::watch(QWidget* widget) { widget->installEventFilter(this); }

bool FractionalScale::needsHelp(qreal ratio) const {
  return ratio < 1 || ratio != std::floor(ratio);
}

void FractionalScale::stopClaimingOpaque(QWidget* widget) {
  widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
  // What the window left unpainted beneath it so far is painted now.
  window_->update();
}

bool FractionalScale::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
      watch(child);
    }
    return false;
  }
  if (event->type() != QEvent::Paint) return false;
  if (watched == window_) {
    paintWindow(static_cast<QPaintEvent*>(event));
    return false;
  }
  const qreal ratio = window_->devicePixelRatioF();
  if (rendering_ || !needsHelp(ratio)) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) stopClaimingOpaque(widget);
  // Below 1 the window draws this widget with the rest of the scene.
  return ratio < 1;
}

QImage FractionalScale::scene(const QRect& area) {
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(window_->palette().color(window_->backgroundRole()));
  rendering_ = true;
  for (QObject* object : window_->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow() || !child->isVisibleTo(window_)) continue;
    const QRect part = child->geometry() & area;
    if (part.isEmpty()) continue;
    child->render(&image, part.topLeft() - area.topLeft(), QRegion(part.translated(-child->pos())),
                  QWidget::DrawChildren);
  }
  rendering_ = false;
  return image;
}

void FractionalScale::paintWindow(QPaintEvent* event) {
  // Most screens need nothing of this: no painter is opened for them.
  const bool belowOne = window_->devicePixelRatioF() < 1;
  if (!needsHelp(window_->devicePixelRatioF())) return;
  QPainter painter(window_);
  if (!painter.isActive() || painter.paintEngine() == nullptr) return;
  // The pixels actually painted on: the window's backing store, or what grab() or render() hand.
  const QPaintDevice* target = painter.paintEngine()->paintDevice();
  const qreal ratio =
      target != nullptr ? target->devicePixelRatioF() : window_->devicePixelRatioF();
  // Below 1 the widgets draw nothing themselves, whatever the target.
  if (!belowOne && !needsHelp(ratio)) return;

  const QSize logical = window_->size();
  const QSize device(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
  // Draw in device pixels, whatever scale the painter applies of its own.
  const qreal applied = painter.deviceTransform().m11();
  if (applied <= 0) return;
  painter.setWorldTransform(QTransform::fromScale(1 / applied, 1 / applied));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  if (belowOne) {
    // Qt rounds the edges of a part to repaint to device pixels inward as often as outward, and
    // the pixels it leaves out would keep what the part showed before (a moving pipe would trail
    // a faint copy): a part is followed by a repaint of the whole.
    if (event->region() != QRegion(window_->rect())) window_->update();
    const QImage shown = scene(window_->rect());
    painter.drawImage(QPoint(),
                      shown.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return;
  }
  const QRect lastRow(0, logical.height() - 1, logical.width(), 1);
  if (event->region().intersects(lastRow)) {
    painter.drawImage(QRect(0, device.height() - 1, device.width(), 1), scene(lastRow));
  }
  const QRect lastColumn(logical.width() - 1, 0, 1, logical.height());
  if (event->region().intersects(lastColumn)) {
    painter.drawImage(QRect(device.width() - 1, 0, 1, device.height()), scene(lastColumn));
  }
}

}  // namespace shell
