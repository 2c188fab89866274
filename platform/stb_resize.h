#pragma once
// The one place the program's resampler is compiled: Debian's stb_image_resize, header-only.

#include <cstdint>

namespace composition {

// Resamples premultiplied 32-bit pixels (rows without padding) with a tent filter, edges clamped.
// Returns false when the resampler could not get its working memory.
bool resizePremultiplied(const std::uint32_t* from, int fromWidth, int fromHeight,
                         std::uint32_t* to, int toWidth, int toHeight);

}  // namespace composition
