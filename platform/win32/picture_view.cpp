#include "picture_view.h"

#include <algorithm>

#include "pictures.h"

namespace shell {

PictureView::PictureView(const TImage& image) {
  // Loaded here, so that a missing picture stops the window from being made at all.
  picture_ = &pictureNamed(image.Bitmap);
  bitmap_ = image.Bitmap;
  wrapMode_ = image.WrapMode;
}

void PictureView::sync(const TImage& image, const SyncContext& context) {
  const bool moved = placeAt(rect_, deviceRectOf(image, context.dpi), context);
  if (image.Bitmap != bitmap_ || image.WrapMode != wrapMode_) {
    picture_ = &pictureNamed(image.Bitmap);
    bitmap_ = image.Bitmap;
    wrapMode_ = image.WrapMode;
    addDamage(context.damage, rect_);
  }
  if (moved || image.Hint != hint_) {
    context.hints.show(reinterpret_cast<UINT_PTR>(this), nullptr, rect_, image.Hint, hint_);
  }
}

void PictureView::draw(Frame& frame) const {
  RECT visible;
  if (!IntersectRect(&visible, &rect_, &frame.part())) return;
  ID2D1Bitmap* bitmap = frame.bitmapOf(*picture_);
  if (bitmap == nullptr) return;
  const D2D1_SIZE_U pixels = bitmap->GetPixelSize();
  const float width = static_cast<float>(rect_.right - rect_.left);
  const float height = static_cast<float>(rect_.bottom - rect_.top);
  D2D1_RECT_F shown =
      D2D1::RectF(static_cast<float>(rect_.left), static_cast<float>(rect_.top),
                  static_cast<float>(rect_.right), static_cast<float>(rect_.bottom));
  if (wrapMode_ == TImageWrapMode::Fit) {
    // The largest size of the picture's proportions that fits, in whole pixels, centred.
    const float factor = std::min(width / static_cast<float>(pixels.width),
                                  height / static_cast<float>(pixels.height));
    const float fittedWidth = static_cast<float>(static_cast<int>(pixels.width * factor + 0.5f));
    const float fittedHeight = static_cast<float>(static_cast<int>(pixels.height * factor + 0.5f));
    shown.left += static_cast<float>(static_cast<int>((width - fittedWidth) / 2));
    shown.top += static_cast<float>(static_cast<int>((height - fittedHeight) / 2));
    shown.right = shown.left + fittedWidth;
    shown.bottom = shown.top + fittedHeight;
  }
  frame.target().DrawBitmap(bitmap, shown, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

}  // namespace shell
