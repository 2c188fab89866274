// PNG and ICO encoding for the drawn pictures.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skyhop::assets {

using Bytes = std::vector<std::uint8_t>;

// Encodes an image as an 8-bit RGBA PNG (colour type 6) that declares sRGB with the matching gAMA
// and cHRM chunks, so that colour-managed viewers show the colours as drawn. Throws
// std::runtime_error when libpng fails.
Bytes encodePng(const QImage& image);

// Builds a Windows icon file whose entries are PNG-compressed 32-bit images. Each pair is the
// square size in pixels (1 to 256) and the PNG bytes for it. Throws std::invalid_argument for
// a size out of range.
Bytes buildIco(const std::vector<std::pair<int, Bytes>>& images);

// Throws std::runtime_error when the file cannot be written.
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace skyhop::assets
