#pragma once

#include <QImage>
#include <QWidget>
#include <string>

#include "../controls.h"

namespace shell {

class EmbeddedPicture;

// Shows a TImage: its picture, stretched over the widget or fitted into it, smoothly scaled at
// every size and display scale.
//
// What it keeps is bounded. Along an axis where the picture is shown smaller than it is drawn,
// it is shrunk with QImage's smooth scaling (which averages); along one where it is shown larger,
// it is enlarged with QPainter's bilinear filter. Up to kMaxCopyBytes (a window of its own size at
// scale 2) the result is one copy per size that repaints copy from; it goes when the size goes.
// Larger, there is no copy: a repaint draws its damaged part from the shrunk picture (never
// larger than the picture itself), enlarging as it goes. So a huge window holds no more than the
// picture, and a resize drag over large sizes makes no copies.
class PictureView : public QWidget {
 public:
  PictureView(const TImage& image, QWidget* parent);

  // Brings the view up to date with its image: geometry, picture and wrap mode.
  void sync(const TImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Scaled {
    QImage image;
    QSize size;  // in device pixels
  };

  void show(const std::string& bitmap, TImageWrapMode mode);
  QSize deviceSizeFor(const QImage& source, qreal ratio) const;
  const QImage& shrunkFor(const QImage& source, QSize device, qreal ratio);

  std::string bitmap_;
  TImageWrapMode wrapMode_ = TImageWrapMode::Fit;
  const EmbeddedPicture* picture_ = nullptr;
  Scaled shrunk_;  // the picture shrunk along the axes it is shown smaller on; null if none
  Scaled copy_;    // the whole picture at the shown size; null unless small enough
};

}  // namespace shell
