// The layout of a picture's ready-made pixels (":/pixels/NAME.pixels"), written by pack_pixels
// at build time and drawn from by the game without decoding.
#pragma once

#include <QtGlobal>

namespace skyhop::assets {

inline constexpr quint32 kPixelsMagic = 0x58504b53;  // "SKPX" read as a little-endian word

// Followed by height rows of width 32-bit pixels, no padding: QImage::Format_RGB32 when opaque,
// else QImage::Format_ARGB32_Premultiplied, in the byte order of the machine built for.
struct PixelsHeader {
  quint32 magic;
  quint32 width;
  quint32 height;
  quint32 opaque;  // 1 when every pixel is opaque
};
static_assert(sizeof(PixelsHeader) == 16, "keeps the pixels after it 16-byte aligned");

}  // namespace skyhop::assets
