#pragma once

#include <QPixmap>
#include <QWidget>

#include "../controls.h"

namespace shell {

class Picture;

// Shows a TImage's picture scaled to the widget. A repaint of part of it (a tick moving things
// across it) copies from a drawing scaled once per size and device pixel ratio. A repaint of all
// of it at a size it has not been drawn at yet (a resize) draws an enlarged picture straight onto
// the window instead: that costs about what the copy alone would, so the scaled drawing is made
// only once a second repaint at that size needs it, and a resize drag makes none.
class PictureView : public QWidget {
 public:
  PictureView(const TImage& image, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool hasScaledFor(qreal ratio) const;
  const QPixmap& scaledFor(qreal ratio);

  const Picture& picture_;
  TImageWrapMode wrapMode_;
  QPixmap scaled_;
  QSize scaledFor_;
  qreal scaledAtRatio_ = 0;
  QSize drawnDirectlyAt_;
  qreal drawnDirectlyAtRatio_ = 0;
};

}  // namespace shell
