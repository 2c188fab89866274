#include "pictures.h"

#include <QImageReader>
#include <QResource>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

#include "asset_paths.h"
#include "picture_pixels.h"

namespace shell {

namespace {

QImage decode(const QString& path, bool required) {
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull() && required) {
    throw std::runtime_error("cannot load the picture " + path.toStdString() + ": " +
                             reader.errorString().toStdString());
  }
  return image;
}

bool allPixelsOpaque(const QImage& image) {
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

// Scaling is fastest, and drawing cheapest, from premultiplied pixels, or from plain RGB where
// nothing shows through.
QImage prepared(const QImage& image, bool opaque) {
  if (image.isNull()) return image;
  return image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

// The pixels the build made ready, shared with the program's image rather than copied; null
// when the program carries none for this picture, or they are not as expected.
QImage readyMadePixels(const QString& path, bool& opaque) {
  using skyhop::assets::PixelsHeader;
  const QResource resource(path);
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      resource.size() < static_cast<qint64>(sizeof(PixelsHeader))) {
    return {};
  }
  const uchar* data = resource.data();
  PixelsHeader header{};
  std::memcpy(&header, data, sizeof header);
  const qint64 rowBytes = qint64{header.width} * 4;
  if (header.magic != skyhop::assets::kPixelsMagic || header.width == 0 ||
      resource.size() != static_cast<qint64>(sizeof header) + rowBytes * header.height) {
    return {};
  }
  opaque = header.opaque != 0;
  const QImage shared(data + sizeof header, static_cast<int>(header.width),
                      static_cast<int>(header.height), static_cast<qsizetype>(rowBytes),
                      opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  // QImage reads 32-bit pixels as words; a resource placed at an odd address is copied once.
  if (reinterpret_cast<std::uintptr_t>(data + sizeof header) % alignof(quint32) != 0) {
    return shared.copy();
  }
  return shared;
}

}  // namespace

const QImage& EmbeddedPicture::forPixelRatio(qreal ratio) const {
  if (ratio <= 1.0) return normal;
  if (!doubled_) doubled_ = prepared(decode(doubledPath_, false), opaque);
  return doubled_->isNull() ? normal : *doubled_;
}

const EmbeddedPicture& pictureNamed(const std::string& name) {
  static std::map<std::string, EmbeddedPicture, std::less<>> loaded;
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;

  const QString qName = QString::fromStdString(name);
  const QString doubledPath = skyhop::assets::picturePath(qName, 2);
  bool opaque = false;
  QImage normal = readyMadePixels(skyhop::assets::picturePixelsPath(qName), opaque);
  if (normal.isNull()) {
    normal = decode(skyhop::assets::picturePath(qName, 1), true);
    opaque = allPixelsOpaque(normal);
    normal = prepared(normal, opaque);
  }
  return loaded.try_emplace(name, std::move(normal), opaque, doubledPath).first->second;
}

}  // namespace shell
