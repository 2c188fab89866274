/*
 * Loads each embedded picture on first request and keeps it in a map for the rest of the run,
 * keyed by name. Pixels made ready at build time are used as they are when they are in one of the
 * two premultiplied formats; otherwise the scale-1 PNG is decoded, tested for opacity and
 * converted. The doubled PNG is decoded lazily and may be absent. The composition pixels are
 * copied once per scale, on first use.
 */
#include "pictures.h"

#include <QImageReader>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "asset_paths.h"
#include "picture_pixels.h"

namespace shell {

namespace {

// With required false, a failed read yields a null image instead of an exception.
QImage decode(const QString& path, bool required) {
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull() && required) {
    throw std::runtime_error("cannot load the picture " + path.toStdString() + ": " +
                             reader.errorString().toStdString());
  }
  return image;
}

// Scaling is fastest, and drawing cheapest, from premultiplied pixels, or from plain RGB where
// nothing shows through.
QImage prepared(const QImage& image, bool opaque) {
  // A null image passes through unchanged, so a missing doubled picture stays null.
  if (image.isNull()) return image;
  return image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

// Both formats keep each pixel as one premultiplied 0xAARRGGBB word (alpha 0xff in RGB32).
composition::Pixels pixelsOf(const QImage& image, bool opaque) {
  // The rows are copied one by one through constScanLine, so the result holds exactly width words
  // per row whatever the image's line length.
  composition::Pixels pixels{image.width(), image.height(), {}, opaque};
  pixels.data.reserve(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    pixels.data.insert(pixels.data.end(), row, row + image.width());
  }
  return pixels;
}

}  // namespace

EmbeddedPicture::EmbeddedPicture(QImage normal, bool opaque, QString doubledPath)
    : opaque(opaque), images_(std::move(normal), [doubledPath = std::move(doubledPath), opaque] {
        QImage doubled = prepared(decode(doubledPath, false), opaque);
        return doubled.isNull() ? std::nullopt : std::optional<QImage>(std::move(doubled));
      }) {}

const composition::Pixels& EmbeddedPicture::pixelsFor(qreal ratio) const {
  const QImage& image = forPixelRatio(ratio);
  // The cache slot is chosen by the identity of the image returned: the normal image's address
  // selects normalPixels_, and any other image selects doubledPixels_.
  std::optional<composition::Pixels>& pixels = &image == &normal() ? normalPixels_ : doubledPixels_;
  if (!pixels) pixels = pixelsOf(image, opaque);
  return *pixels;
}

const EmbeddedPicture& pictureNamed(const std::string& name) {
  // std::map nodes never move, so references handed out stay valid as more pictures are added.
  static std::map<std::string, EmbeddedPicture, std::less<>> loaded;
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;

  const QString qName = QString::fromStdString(name);
  const QString doubledPath = skyhop::assets::picturePath(qName, 2);
  QImage normal = skyhop::assets::readyMadePixels(skyhop::assets::picturePixelsPath(qName));
  bool opaque = normal.format() == QImage::Format_RGB32;
  // Any other format, including the invalid format of a null image, falls back to decoding the
  // PNG.
  if (normal.format() != QImage::Format_RGB32 &&
      normal.format() != QImage::Format_ARGB32_Premultiplied) {
    normal = decode(skyhop::assets::picturePath(qName, 1), true);
    opaque = skyhop::assets::allPixelsOpaque(normal);
    normal = prepared(normal, opaque);
  }
  return loaded.try_emplace(name, std::move(normal), opaque, doubledPath).first->second;
}

}  // namespace shell
