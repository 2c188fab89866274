/*
 * Turns a compiled-in resource written by pack_pixels into a QImage that reads the resource's
 * memory in place. The header is checked for magic, a nonzero width, one of the three packed
 * formats and an exact total size before the pixels are used.
 */
#include "picture_pixels.h"

#include <QResource>
#include <QString>
#include <cstdint>
#include <cstring>

namespace skyhop::assets {

QImage readyMadePixels(QStringView path) {
  const QResource resource(path.toString());
  // A compressed resource does not hold raw pixels, and one smaller than the header cannot be
  // read.
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      resource.size() < static_cast<qint64>(sizeof(PixelsHeader))) {
    return {};
  }
  const uchar* data = resource.data();
  PixelsHeader header{};
  // Copied out because the resource data need not be aligned for reading quint32 fields.
  std::memcpy(&header, data, sizeof header);
  const auto format = static_cast<QImage::Format>(header.format);
  const qint64 rowBytes = qint64{header.width} * 4;
  // The size must match exactly: 10 by 2 pixels needs 16 + 10 * 4 * 2 = 96 bytes.
  if (header.magic != kPixelsMagic || header.width == 0 ||
      (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
       format != QImage::Format_ARGB32_Premultiplied) ||
      resource.size() != static_cast<qint64>(sizeof header) + rowBytes * header.height) {
    return {};
  }
  const uchar* pixels = data + sizeof header;
  QImage shared(pixels, static_cast<int>(header.width), static_cast<int>(header.height),
                static_cast<qsizetype>(rowBytes), format);
  // QImage reads 32-bit pixels as words; pixels placed at an odd address are copied once.
  if (reinterpret_cast<std::uintptr_t>(pixels) % alignof(quint32) != 0) return shared.copy();
  return shared;
}

}  // namespace skyhop::assets
