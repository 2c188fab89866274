#pragma once

#include <QImage>
#include <QWidget>

#include "../controls.h"
#include "composition.h"

namespace shell {

// Shows every TImage of a form: one widget under all the others, filling the window, that
// composes the pictures into one frame (see composition.h). A picture is scaled once when its
// shown size changes; a change of the model damages the old and new places of what moved, and
// only those are composed and repainted, in one paint event, whatever the number of pictures.
// The controls inside pictures (the ground bar's button and counters) are widgets above it.
//
// Memory that runs short leaves out what it cannot hold (the frame, a picture's scaled copy)
// and tries again at the next change; once it has memory again, it draws everything.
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
  bool composeAt(qreal ratio);

  composition::PictureLayers layers_;
  composition::Damage damage_;  // composed at the next paint
  std::size_t requested_ = 0;   // how many of the damaged rectangles Qt was asked to repaint
  qreal ratio_ = 0;             // the device pixel ratio the layers were last taken at
  QImage frame_;                // the pictures composed, in device pixels
};

}  // namespace shell
