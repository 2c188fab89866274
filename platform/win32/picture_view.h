#pragma once
// Win32: the view of a TImage, which the form's composition draws.

#include <windows.h>

#include <string>

#include "../controls.h"
#include "control_sync.h"

namespace shell {

// Shows a TImage. It has no window of its own, so it can never take the keyboard: the form's
// composition draws it into the frame in creation order, scaled (or fitted) smoothly once per
// shown size, over whatever was drawn before it. The view keeps where it shows and its tooltip.
class PictureView {
 public:
  // Throws std::runtime_error when the program carries no picture of the image's name.
  explicit PictureView(const TImage& image);

  // Brings the view up to date with its image: place, picture and hint. What it damages, the
  // composition finds out for itself.
  void sync(const TImage& image, const SyncContext& context);

  const RECT& rect() const { return rect_; }

 private:
  RECT rect_ = {};
  std::string bitmap_;
  std::string hint_;
};

}  // namespace shell
