#include "picture_view.h"

#include <algorithm>

#include "page.h"

namespace shell {

void PictureView::sync(const TImage& image, const SyncContext& context) {
  const bool moved = context.damage.place(rect_, geometry::deviceRectOf(image, context.scale));
  if (image.Bitmap != bitmap_ || image.WrapMode != wrapMode_) {
    if (image.Bitmap != bitmap_) {
      bitmap_ = image.Bitmap;
      picture_ = PagePicture::named(bitmap_);
    }
    wrapMode_ = image.WrapMode;
    if (!moved) context.damage.add(rect_);
  }
}

void PictureView::draw(const geometry::Rect& clip) const {
  if (picture_.empty() || geometry::intersected(rect_, clip).empty()) return;
  double left = rect_.left;
  double top = rect_.top;
  double width = rect_.right - rect_.left;
  double height = rect_.bottom - rect_.top;
  if (wrapMode_ == TImageWrapMode::Fit && picture_.width() > 0 && picture_.height() > 0) {
    const double scale = std::min(width / picture_.width(), height / picture_.height());
    const double fitWidth = picture_.width() * scale;
    const double fitHeight = picture_.height() * scale;
    left += (width - fitWidth) / 2;
    top += (height - fitHeight) / 2;
    width = fitWidth;
    height = fitHeight;
  }
  skyhop_paint_picture(picture_.id(), left, top, width, height);
}

}  // namespace shell
