#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "../controls.h"

#include "composition.h"

class QPainter;

namespace shell {

// Shows every TImage of a form: one widget under all the others, filling the window, that
// composes the pictures into one frame (see composition.h). A picture is scaled once when its
// shown size changes; a change of the model damages the old and new places of what moved, and
// only those are composed and repainted, in one paint event, whatever the number of pictures.
// The controls inside pictures (the ground bar's button and counters) are widgets above it.
//
// The frame is the window's own backing store: at a whole display scale the pictures are composed
// straight into it; at a fraction (where a logical rectangle does not cover whole device pixels)
// and into anything else (a pixmap to grab), each part is composed on its own and copied there.
// Memory that runs short leaves out what it cannot hold (a part, a picture's scaled copy) and
// tries again at the next change; once it has memory again, it draws everything.
class PictureView : public QWidget {
 public:
  PictureView(const TForm& form, QWidget* parent);

  // Takes the model as it is now: damages what moved or changed, and asks Qt to repaint that.
  void sync();

  // Where an image stands, in the window's logical units, seen or not.
  QRect shownRect(const TImage& image) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void syncAt(qreal ratio);
  bool composeInPlace(QPainter& painter, qreal ratio, const geometry::Damage& parts);
  std::uint32_t background() const;

  composition::PictureLayers layers_;
  // Kept from one tick to the next so that a tick allocates nothing.
  geometry::Damage damage_;
  geometry::Damage parts_;
  std::vector<geometry::Rect> logical_;
  std::vector<geometry::Rect> bands_;
  std::vector<QRect> region_;
  qreal ratio_ = 0;          // the device pixel ratio the layers were last taken at
  bool incomplete_ = false;  // a part could not be drawn: draw everything at the next change
};

}  // namespace shell
