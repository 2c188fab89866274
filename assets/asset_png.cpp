/*
 * Encodes images into PNG bytes in memory through libpng, packs several such PNGs into a Windows
 * icon container, and writes byte buffers to disk. encodePng converts the image to byte-ordered
 * RGBA, collects one pointer per scanline, creates the libpng structures and hands everything to
 * writeRows, the only place where libpng may longjmp. The structures are destroyed before success
 * or failure is reported. buildIco writes the header and a directory whose data offsets are
 * computed ahead, then appends the PNGs in the same order.
 */
#include "asset_png.h"

#include <png.h>

#include <csetjmp>
#include <fstream>
#include <stdexcept>

namespace skyhop::assets {
namespace {

// libpng's write callback: the io pointer is the Bytes given to png_set_write_fn in writeRows, so
// each chunk libpng emits is appended in output order.
void appendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush, but libpng still takes a flush callback.
void flushNothing(png_structp) {}

// Kept free of objects with destructors: libpng reports errors by longjmp, which would skip them.
bool writeRows(png_structp png, png_infop info, Bytes* out, png_uint_32 width, png_uint_32 height,
               png_bytepp rows) {
  // A nonzero return means libpng's error handler jumped back here; failure is reported as false
  // and encodePng turns it into an exception.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, out, appendToBytes, flushNothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Writes sRGB together with gAMA 45455 and the sRGB cHRM, for decoders that ignore sRGB.
  png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // Highest zlib level: slower to encode, smaller files.
  png_set_compression_level(png, 9);
  png_set_rows(png, info, rows);
  // The rows already hold 8-bit RGBA in PNG byte order, so no transform is asked for.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// Low byte first, as ICO fields are little-endian: 0x0120 becomes 0x20, 0x01.
void putLe16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Low half first, so 54 is written as 36 00 00 00.
void putLe32(Bytes& out, std::uint32_t value) {
  putLe16(out, value & 0xffff);
  putLe16(out, value >> 16);
}

}  // namespace

Bytes encodePng(const QImage& image) {
  // RGBA8888 keeps R, G, B, A in memory order on any machine, matching the 8-bit RGBA header set
  // in writeRows; rgba must outlive the write because rows point into it.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  std::vector<png_bytep> rows(static_cast<size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) {
    // libpng only reads the rows when writing, so dropping const is safe.
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba.constScanLine(y));
  }

  // No custom error handlers, so libpng reports errors by longjmp to the jump buffer set in
  // writeRows.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    throw std::runtime_error("png_create_write_struct failed");
  }
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // When info could not be created, writeRows is skipped and ok is false.
  const bool ok =
      info != nullptr && writeRows(png, info, &out, static_cast<png_uint_32>(rgba.width()),
                                   static_cast<png_uint_32>(rgba.height()), rows.data());
  // Destroyed on both outcomes before the throw below, so the error path keeps nothing allocated
  // by libpng.
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    throw std::runtime_error("libpng could not encode the image");
  }
  return out;
}

// Layout: a 6-byte header, a 16-byte directory entry per image, then each image's PNG bytes.
Bytes buildIco(const std::vector<std::pair<int, Bytes>>& images) {
  constexpr std::uint32_t kDirSize = 6;
  constexpr std::uint32_t kEntrySize = 16;
  Bytes out;
  putLe16(out, 0);  // reserved
  putLe16(out, 1);  // resource type: icon
  putLe16(out, static_cast<unsigned>(images.size()));

  // The first image's data starts after header and directory: three images give 6 + 16 * 3 = 54.
  auto offset = static_cast<std::uint32_t>(kDirSize + kEntrySize * images.size());
  for (const auto& [size, png] : images) {
    if (size < 1 || size > 256) {
      throw std::invalid_argument("icon size out of range: " + std::to_string(size));
    }
    // The format has one byte per dimension; 0 stands for 256.
    const auto dimension = static_cast<std::uint8_t>(size == 256 ? 0 : size);
    out.push_back(dimension);
    out.push_back(dimension);
    out.push_back(0);  // palette colours: none
    out.push_back(0);  // reserved
    putLe16(out, 1);   // colour planes
    putLe16(out, 32);  // bits per pixel
    putLe32(out, static_cast<std::uint32_t>(png.size()));
    putLe32(out, offset);
    // The next image follows directly: a 1000-byte first PNG at 54 puts the second at 1054.
    offset += static_cast<std::uint32_t>(png.size());
  }
  // Appended in directory order so each entry's offset points at its own PNG.
  for (const auto& image : images) {
    out.insert(out.end(), image.second.begin(), image.second.end());
  }
  return out;
}

// Truncates any existing file; a failed open leaves the stream failed, so the check below covers
// it too.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing first makes the check include errors from the final flush.
  file.close();
  if (!file) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace skyhop::assets
