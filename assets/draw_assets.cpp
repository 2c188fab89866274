// Draws every picture and icon of the game and writes them as PNG files (and one ICO file), the
// web page's icons among them.
// Usage: draw_assets PICTURES_DIR ICONS_DIR

#include <QDir>
#include <QString>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "asset_drawing.h"
#include "asset_png.h"

namespace {

using skyhop::assets::Bytes;

// Converted for writeFile, which takes std::string paths.
std::string joinPath(const QString& dir, const QString& file) {
  return QDir(dir).filePath(file).toStdString();
}

// Each file goes through here so every successful write is logged with its size; a failing write
// throws before the print.
void write(const std::string& path, const Bytes& bytes) {
  skyhop::assets::writeFile(path, bytes);
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

// Each picture is drawn at scales 1 and 2, and pictureFileName builds a distinct name for each
// scale.
void writePictures(const QString& dir) {
  for (const auto& picture : skyhop::assets::pictures()) {
    for (int scale : {1, 2}) {
      const QString file =
          skyhop::assets::pictureFileName(QString::fromLatin1(picture.name), scale);
      write(joinPath(dir, file), skyhop::assets::encodePng(skyhop::assets::render(picture, scale)));
    }
  }
}

// Each icon size is rendered and encoded once; the same bytes go to the standalone PNG and, in
// kIconSizes order, into the ICO entries.
void writeIcons(const QString& dir) {
  std::vector<std::pair<int, Bytes>> entries;
  for (int size : skyhop::assets::kIconSizes) {
    Bytes png = skyhop::assets::encodePng(skyhop::assets::renderIcon(size));
    write(joinPath(dir, skyhop::assets::iconFileName(size)), png);
    // Moved only after write, which just reads the bytes.
    entries.emplace_back(size, std::move(png));
  }
  // buildIco throws std::invalid_argument for a size outside 1 to 256; main's handler catches it.
  write(joinPath(dir, QString::fromLatin1(skyhop::assets::kIcoFileName)),
        skyhop::assets::buildIco(entries));
  // Web icon sizes are rendered on their own and left out of the ICO.
  for (int size : skyhop::assets::kWebIconSizes) {
    write(joinPath(dir, skyhop::assets::webIconFileName(size)),
          skyhop::assets::encodePng(skyhop::assets::renderIcon(size)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage, 1 a failure while running.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PICTURES_DIR ICONS_DIR\n", argc > 0 ? argv[0] : "draw_assets");
    return 2;
  }
  const QString picturesDir = QString::fromLocal8Bit(argv[1]);
  const QString iconsDir = QString::fromLocal8Bit(argv[2]);
  for (const QString& dir : {picturesDir, iconsDir}) {
    // mkpath also creates missing parent directories and succeeds when the directory exists.
    if (!QDir().mkpath(dir)) {
      std::fprintf(stderr, "draw_assets: cannot create %s\n", qPrintable(dir));
      return 1;
    }
  }
  // The first exception stops the run; files written before it stay on disk.
  try {
    writePictures(picturesDir);
    writeIcons(iconsDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "draw_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
