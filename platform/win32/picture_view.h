#pragma once
// Win32: the view of a TImage, drawn by the form with Direct2D; and the frame it is drawn into.

#include <d2d1.h>
#include <windows.h>

#include <string>

#include "../controls.h"
#include "control_sync.h"

namespace shell {

class EmbeddedPicture;

// What the form's frame is being drawn with: the Direct2D target over the frame's pixels, the
// part being drawn now, the scale, and the device copies of the pictures (made once per target).
class Frame {
 public:
  virtual ~Frame() = default;
  virtual ID2D1RenderTarget& target() = 0;
  virtual const RECT& part() const = 0;
  virtual double scale() const = 0;
  // The picture's drawing for the frame's scale on the target; null when the target cannot
  // take it (out of memory), and it is then not drawn.
  virtual ID2D1Bitmap* bitmapOf(const EmbeddedPicture& picture) = 0;
  virtual ID2D1SolidColorBrush& brush(const D2D1_COLOR_F& colour) = 0;
};

// Shows a TImage. It has no window of its own, so it can never take the keyboard: the form draws
// it into its frame in creation order, stretched (or fitted) smoothly with Direct2D's linear
// filter, independently in each direction, over whatever was drawn before it.
class PictureView {
 public:
  explicit PictureView(const TImage& image);

  // Brings the view up to date with its image: place, picture, wrap mode, hint.
  void sync(const TImage& image, const SyncContext& context);

  // Draws the picture if it falls into the frame's part being drawn.
  void draw(Frame& frame) const;

  const RECT& rect() const { return rect_; }

 private:
  RECT rect_ = {};
  std::string bitmap_;
  TImageWrapMode wrapMode_ = TImageWrapMode::Fit;
  const EmbeddedPicture* picture_ = nullptr;
  std::string hint_;
};

}  // namespace shell
