#include "picture_view.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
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
// their pixels. The page hands each picture over once: it writes the picture's straight RGBA bytes
// into the buffer skyhop_source_pixels returns, and the program keeps them premultiplied, as it
// scales them. skyhop_scaled_pixels then gives a size of it as straight RGBA bytes (valid until
// the next call), or null when there is no memory for it.
namespace {

struct Source {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint8_t[]> handed;  // the page's bytes, until they are first scaled
  composition::Pixels pixels;
};

std::vector<Source> sources;
std::unique_ptr<std::uint8_t[]> scaledBytes;
std::size_t scaledCapacity = 0;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* skyhop_source_pixels(int source, int width, int height) {
  if (source < 0 || width <= 0 || height <= 0) return nullptr;
  try {
    if (static_cast<std::size_t>(source) >= sources.size()) sources.resize(source + 1);
    Source& kept = sources[source];
    kept = {};
    // Not zeroed: the page writes every byte.
    kept.handed.reset(new std::uint8_t[static_cast<std::size_t>(width) * height * 4]);
    kept.width = width;
    kept.height = height;
    return kept.handed.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* skyhop_scaled_pixels(int source, int width, int height) {
  if (source < 0 || static_cast<std::size_t>(source) >= sources.size() || width <= 0 ||
      height <= 0) {
    return nullptr;
  }
  Source& kept = sources[source];
  try {
    if (kept.handed) {
      kept.pixels = composition::premultipliedOf(kept.handed.get(), kept.width, kept.height);
      kept.handed.reset();
    }
    if (kept.pixels.data.empty()) return nullptr;
    const composition::Pixels scaled = composition::scaled(kept.pixels, width, height);
    const std::size_t bytes = scaled.data.size() * 4;
    if (bytes > scaledCapacity) {
      scaledBytes.reset();
      scaledCapacity = 0;
      scaledBytes.reset(new std::uint8_t[bytes]);
      scaledCapacity = bytes;
    }
    composition::straightInto(scaled, scaledBytes.get());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return scaledBytes.get();
}
}
