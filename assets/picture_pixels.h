// Pixels made ready at build time (":/pixels/NAME.pixels"), written by pack_pixels from the
// committed PNG files, so that starting the game decodes nothing.
#pragma once

#include <QImage>
#include <QStringView>
#include <QtGlobal>

namespace skyhop::assets {

inline constexpr quint32 kPixelsMagic = 0x58504b53;  // "SKPX" read as a little-endian word

// Followed by height rows of width 32-bit pixels of that QImage::Format, no padding, in the
// byte order of the machine built for: Format_RGB32 for an opaque picture,
// Format_ARGB32_Premultiplied for one with transparency (what drawing and scaling are fastest
// from), Format_ARGB32 for an icon (kept exact, as the window system takes it).
struct PixelsHeader {
  quint32 magic;
  quint32 width;
  quint32 height;
  quint32 format;
};
static_assert(sizeof(PixelsHeader) == 16, "keeps the pixels after it 16-byte aligned");

// Whether nothing shows through the picture anywhere (then it is packed, and drawn, as plain RGB).
inline bool allPixelsOpaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) != 255) return false;
    }
  }
  return true;
}

// The image of ready-made pixels, sharing the program's memory rather than copying it; null
// when the program carries none at that path or they are not as written by pack_pixels.
QImage readyMadePixels(QStringView path);

}  // namespace skyhop::assets
