// Turns the committed PNG pictures into the pixels the game draws from, at build time, so that
// starting the game decodes nothing: each picture as premultiplied 32-bit pixels (or plain RGB
// when every pixel is opaque) in the byte order of the machine the game is built for, after a
// small header that picture_pixels.h describes. Icons (--icon) keep straight alpha, exactly as
// decoded, for the window system.
// Usage: pack_pixels [--icon] PNG_FILE PIXELS_FILE

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstring>

#include "picture_pixels.h"

int main(int argc, char** argv) {
  const bool icon = argc == 4 && std::strcmp(argv[1], "--icon") == 0;
  if (argc != (icon ? 4 : 3)) {
    std::fprintf(stderr, "usage: pack_pixels [--icon] PNG_FILE PIXELS_FILE\n");
    return 2;
  }
  if (icon) ++argv;
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  const QImage decoded = reader.read();
  if (decoded.isNull()) {
    std::fprintf(stderr, "pack_pixels: cannot read %s: %s\n", argv[1],
                 qPrintable(reader.errorString()));
    return 1;
  }
  const QImage::Format format = icon ? QImage::Format_ARGB32
                                : skyhop::assets::allPixelsOpaque(decoded)
                                    ? QImage::Format_RGB32
                                    : QImage::Format_ARGB32_Premultiplied;
  const QImage pixels = decoded.convertToFormat(format);
  const skyhop::assets::PixelsHeader header{
      skyhop::assets::kPixelsMagic, static_cast<quint32>(pixels.width()),
      static_cast<quint32>(pixels.height()), static_cast<quint32>(format)};
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "pack_pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  for (int y = 0; y < pixels.height(); ++y) {
    out.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), qint64{pixels.width()} * 4);
  }
  return out.error() == QFileDevice::NoError ? 0 : 1;
}
