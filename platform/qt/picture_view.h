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
// What it keeps is bounded. Up to kMaxCopyBytes (a window of its own size at scale 2), it scales
// the picture once per size into a copy that repaints copy from; the copy goes when the size
// goes. Larger, it makes no copy: a repaint draws its damaged part straight from the picture,
// enlarged with QPainter's bilinear filter, after shrinking it, along any axis where it is shown
// smaller, with QImage's smooth scaling (kept; never larger than the picture itself). So a huge
// window holds no more than the picture, and a resize drag over large sizes makes no copies.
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
