#include "pictures.h"

#include <QImageReader>
#include <map>
#include <stdexcept>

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

}  // namespace

const QImage& Picture::forPixelRatio(qreal ratio) const {
  if (ratio <= 1.0) return normal;
  if (!doubled_) doubled_ = prepared(decode(doubledPath_, false), opaque);
  return doubled_->isNull() ? normal : *doubled_;
}

const Picture& pictureNamed(const std::string& name) {
  static std::map<std::string, Picture, std::less<>> decoded;
  if (const auto found = decoded.find(name); found != decoded.end()) return found->second;

  const QString base = QStringLiteral(":/pictures/") + QString::fromStdString(name);
  const QImage normal = decode(base + QStringLiteral(".png"), true);
  const bool opaque = allPixelsOpaque(normal);
  return decoded
      .try_emplace(name, prepared(normal, opaque), opaque, base + QStringLiteral("@2x.png"))
      .first->second;
}

}  // namespace shell
