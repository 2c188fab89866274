#include "pictures.h"

#include <QImageReader>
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

// Scaling is fastest, and drawing cheapest, from premultiplied pixels, or from plain RGB where
// nothing shows through.
QImage prepared(const QImage& image, bool opaque) {
  if (image.isNull()) return image;
  return image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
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
  QImage normal = skyhop::assets::readyMadePixels(skyhop::assets::picturePixelsPath(qName));
  bool opaque = normal.format() == QImage::Format_RGB32;
  if (normal.format() != QImage::Format_RGB32 &&
      normal.format() != QImage::Format_ARGB32_Premultiplied) {
    normal = decode(skyhop::assets::picturePath(qName, 1), true);
    opaque = skyhop::assets::allPixelsOpaque(normal);
    normal = prepared(normal, opaque);
  }
  return loaded.try_emplace(name, std::move(normal), opaque, doubledPath).first->second;
}

}  // namespace shell
