#pragma once
// Web: the view of a TImage, drawn into the form's canvas.

#include <string>

#include "../controls.h"
#include "control_sync.h"
#include "pictures.h"

namespace shell {

// Shows a TImage: its picture stretched over the control's device rectangle (or fitted into it,
// centred, keeping its proportions), scaled smoothly by the desktop shells' scaler, with its alpha.
// It has no element of its own: the form draws every picture into one canvas in creation order, and
// only where something changed. A picture the page does not hold draws nothing.
class PictureView {
 public:
  // Brings the view up to date with its image: place, picture and wrap mode. What changed is
  // damaged.
  void sync(const TImage& image, const SyncContext& context);

  // Draws the picture where it reaches into clip (the rectangle being painted).
  void draw(const geometry::Rect& clip) const;

  const geometry::Rect& rect() const { return rect_; }

 private:
  geometry::Rect rect_;
  std::string bitmap_;
  TImageWrapMode wrapMode_ = TImageWrapMode::Fit;
  PagePicture picture_;
};

}  // namespace shell
