#pragma once

#include <QPixmap>
#include <QWidget>

#include "../controls.h"

namespace shell {

class Picture;

// Shows a TImage's picture scaled to the widget. The scaled drawing is made once per size and
// device pixel ratio, so a repaint only copies pixels.
class PictureView : public QWidget {
 public:
  PictureView(const TImage& image, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QPixmap& scaledFor(qreal ratio);

  const Picture& picture_;
  TImageWrapMode wrapMode_;
  QPixmap scaled_;
  QSize scaledFor_;
  qreal scaledAtRatio_ = 0;
};

}  // namespace shell
