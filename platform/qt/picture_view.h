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
// it is shrunk once with QImage's smooth scaling (which averages) and kept, never larger than the
// picture itself; along an axis where it is shown larger, it is enlarged with QPainter's bilinear
// filter while painting, for the damaged part only. A whole scaled copy, which repaints copy from
// fastest, is made only when the widget stays at a size (a second repaint there) and the copy is
// small (kMaxCopyBytes); it goes when the size goes. So a resize drag makes no copies, and a huge
// window holds no more than the picture.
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
  Scaled shrunk_;      // the picture shrunk along the axes it is shown smaller on; null if none
  Scaled copy_;        // the whole picture at the shown size; null unless kept
  QSize paintedSize_;  // device pixels of the last whole repaint
};

}  // namespace shell
