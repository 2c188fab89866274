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

}  // namespace skyhop::assets
