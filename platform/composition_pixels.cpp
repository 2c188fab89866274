// Pixels from and to the straight RGBA bytes of decoders and browsers (composition.h).

#include <cstddef>

#include "composition.h"

namespace composition {

// Expects width * height pixels of four bytes each, in R, G, B, A order; each becomes one word
// with alpha in the top byte, then red, green and blue scaled by alpha.
Pixels premultipliedOf(const std::uint8_t* rgba, int width, int height) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  bool opaque = true;
  const auto premultiplied = [](std::uint32_t channel, std::uint32_t alpha) {
    // Rounds to nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    return (channel * alpha + 127) / 255;
  };
  for (std::size_t i = 0; i < pixels.data.size(); ++i) {
    const std::uint8_t* from = rgba + i * 4;
    const std::uint32_t alpha = from[3];
    // Stays true only while every alpha is 255; an image with no pixels counts as opaque.
    opaque = opaque && alpha == 255;
    pixels.data[i] = alpha << 24 | premultiplied(from[0], alpha) << 16 |
                     premultiplied(from[1], alpha) << 8 | premultiplied(from[2], alpha);
  }
  pixels.opaque = opaque;
  return pixels;
}

void straightInto(const Pixels& pixels, std::uint8_t* rgba) {
  for (const std::uint32_t pixel : pixels.data) {
    const std::uint32_t alpha = pixel >> 24;
    const auto straight = [alpha](std::uint32_t channel) {
      // Rounds to nearest, and zero alpha gives zero: 100 at alpha 128 gives (25500 + 64) / 128 =
      // 199.
      return static_cast<std::uint8_t>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
    };
    rgba[0] = straight((pixel >> 16) & 0xff);
    rgba[1] = straight((pixel >> 8) & 0xff);
    rgba[2] = straight(pixel & 0xff);
    rgba[3] = static_cast<std::uint8_t>(alpha);
    rgba += 4;
  }
}

}  // namespace composition
