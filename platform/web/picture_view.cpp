#include "picture_view.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "composition.h"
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
  // Where its pixels go, by the rule the desktop shells compose with.
  const geometry::Rect placed = wrapMode_ == TImageWrapMode::Fit
                                    ? geometry::fitted(rect_, picture_.width(), picture_.height())
                                    : rect_;
  skyhop_paint_picture(picture_.id(), placed.left, placed.top, placed.width(), placed.height());
}

}  // namespace shell

// The page's pictures scaled by the scaler the desktop shells draw with, so that the canvas shows
// their pixels: the page puts a picture's straight RGBA bytes into the buffer the first call
// returns, and the second gives the scaled picture's, or null when there is no memory for it.
namespace {

std::vector<std::uint8_t> pixelsIn;
std::vector<std::uint8_t> pixelsOut;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* skyhop_pixels_in(int bytes) {
  try {
    pixelsIn.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 0), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return pixelsIn.data();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* skyhop_scale_pixels(int fromWidth, int fromHeight, int width,
                                                       int height) {
  if (fromWidth <= 0 || fromHeight <= 0 || width <= 0 || height <= 0 ||
      pixelsIn.size() != static_cast<std::size_t>(fromWidth) * fromHeight * 4) {
    return nullptr;
  }
  try {
    const composition::Pixels scaled = composition::scaled(
        composition::premultipliedOf(pixelsIn.data(), fromWidth, fromHeight), width, height);
    pixelsIn = {};
    pixelsOut.resize(scaled.data.size() * 4);
    composition::straightInto(scaled, pixelsOut.data());
  } catch (const std::bad_alloc&) {
    pixelsIn = {};
    pixelsOut = {};
    return nullptr;
  }
  return pixelsOut.data();
}
}
