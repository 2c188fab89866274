/*
 * Builds Qt resource paths: pictures under ":/pictures/" by pictureFileName, build-time pixel
 * files under ":/pixels/", and icon PNGs under ":/icons/" in kIconSizes order.
 */
#include "asset_paths.h"

namespace skyhop::assets {

QString picturePath(QStringView name, int scale) {
  return QStringLiteral(":/pictures/") + pictureFileName(name, scale);
}

QString picturePixelsPath(QStringView name) {
  return QStringLiteral(":/pixels/") + name.toString() + QStringLiteral(".pixels");
}

QStringList iconPaths() {
  QStringList paths;
  for (int size : kIconSizes) {
    paths << QStringLiteral(":/icons/") + iconFileName(size);
  }
  return paths;
}

// Size 48 gives ":/pixels/icon-48.pixels".
QString iconPixelsPath(int size) { return QStringLiteral(":/pixels/icon-%1.pixels").arg(size); }

}  // namespace skyhop::assets
