#include "picture_view.h"

#include "pictures.h"

namespace shell {

PictureView::PictureView(const TImage& image) {
  // Loaded here, so that a missing picture stops the window from being made at all.
  pictureNamed(image.Bitmap);
  bitmap_ = image.Bitmap;
}

void PictureView::sync(const TImage& image, const SyncContext& context) {
  const RECT now = deviceRectOf(image, context.dpi);
  const bool moved = !EqualRect(&now, &rect_);
  rect_ = now;
  if (image.Bitmap != bitmap_) {
    pictureNamed(image.Bitmap);
    bitmap_ = image.Bitmap;
  }
  if (moved || image.Hint != hint_) {
    context.hints.show(reinterpret_cast<UINT_PTR>(this), nullptr, rect_, image.Hint, hint_);
  }
}

}  // namespace shell
