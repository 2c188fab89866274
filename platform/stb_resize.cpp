#include "stb_resize.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace composition {

bool resizePremultiplied(const std::uint32_t* from, int fromWidth, int fromHeight,
                         std::uint32_t* to, int toWidth, int toHeight) {
  // Alpha is the fourth byte of each pixel in memory; the colours are premultiplied already, and
  // resampled as they are stored (no gamma), as every shell's own smooth scaling does.
  constexpr int kChannels = 4;
  constexpr int kAlphaChannel = 3;
  return stbir_resize_uint8_generic(
             reinterpret_cast<const unsigned char*>(from), fromWidth, fromHeight,
             fromWidth * kChannels, reinterpret_cast<unsigned char*>(to), toWidth, toHeight,
             toWidth * kChannels, kChannels, kAlphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED,
             STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

}  // namespace composition
