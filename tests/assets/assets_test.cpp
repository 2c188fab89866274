// Checks the committed pictures and icons: their PNG format, what the game relies on in their
// content, that they are embedded as Qt resources, and that they are what the drawer draws now.

#include <gtest/gtest.h>
#include <png.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "asset_drawing.h"
#include "asset_paths.h"

#ifndef SKYHOP_ASSETS_DIR
#error "SKYHOP_ASSETS_DIR must name the assets source folder"
#endif

namespace {

namespace assets = skyhop::assets;
using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& relativePath) {
  std::ifstream file(std::string(SKYHOP_ASSETS_DIR) + "/" + relativePath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Rgba {
  int r, g, b, a;
};

struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colorType = -1;
  int bitDepth = 0;
  bool hasSrgb = false;
  bool hasGama = false;
  png_fixed_point gama = 0;
  std::vector<std::uint8_t> pixels;  // RGBA rows, only filled for 8-bit RGBA files

  Rgba at(int x, int y) const {
    const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

struct MemoryReader {
  const std::uint8_t* data;
  size_t size;
  size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->size - reader->position < length) {
    png_error(png, "read past the end of the data");
  }
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

// Holds no objects with destructors: libpng reports errors by longjmp, which would skip them.
bool decodeWithLibpng(png_structp png, png_infop info, MemoryReader* reader, DecodedPng* out) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_read_fn(png, reader, readFromMemory);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->colorType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  int intent = 0;
  out->hasSrgb = png_get_sRGB(png, info, &intent) != 0;
  out->hasGama = png_get_gAMA_fixed(png, info, &out->gama) != 0;
  if (out->colorType == PNG_COLOR_TYPE_RGB_ALPHA && out->bitDepth == 8) {
    const size_t rowBytes = png_get_rowbytes(png, info);
    out->pixels.resize(rowBytes * out->height);
    for (png_uint_32 y = 0; y < out->height; ++y) {
      png_read_row(png, &out->pixels[rowBytes * y], nullptr);
    }
  }
  return true;
}

DecodedPng decodePng(const Bytes& bytes) {
  DecodedPng result;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    return result;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{bytes.data(), bytes.size(), 0};
  result.ok = decodeWithLibpng(png, info, &reader, &result);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

DecodedPng decodeFile(const std::string& relativePath) { return decodePng(readFile(relativePath)); }

// ---------------------------------------------------------------------------------------------
// Format of every committed PNG

struct PngFile {
  std::string path;  // relative to the assets folder, which is also the resource root
  png_uint_32 width;
  png_uint_32 height;
};

void PrintTo(const PngFile& file, std::ostream* os) { *os << file.path; }

struct PictureSize {
  const char* name;
  png_uint_32 width;
  png_uint_32 height;
};

// The sizes the game's layout is built around.
constexpr PictureSize kPictureSizes[] = {
    {"bg", 288, 512}, {"pipeBottom", 52, 378}, {"pipeUp", 52, 242},
    {"bird", 38, 26}, {"fg", 306, 118},
};

std::string picturePath(const char* name, int scale) {
  return "pictures/" + assets::pictureFileName(QString::fromLatin1(name), scale).toStdString();
}

std::string iconPath(int size) { return "icons/" + assets::iconFileName(size).toStdString(); }

std::string webIconPath(int size) { return "icons/" + assets::webIconFileName(size).toStdString(); }

std::vector<PngFile> allPngFiles() {
  std::vector<PngFile> files;
  for (const PictureSize& picture : kPictureSizes) {
    for (png_uint_32 scale : {1u, 2u}) {
      files.push_back({picturePath(picture.name, static_cast<int>(scale)), picture.width * scale,
                       picture.height * scale});
    }
  }
  for (int size : {16, 24, 32, 48, 256}) {
    files.push_back(
        {iconPath(size), static_cast<png_uint_32>(size), static_cast<png_uint_32>(size)});
  }
  return files;
}

class PngFileTest : public testing::TestWithParam<PngFile> {};

TEST_P(PngFileTest, IsSizedEightBitRgbaDeclaringSrgb) {
  const DecodedPng png = decodeFile(GetParam().path);
  ASSERT_TRUE(png.ok) << "libpng could not read it";
  EXPECT_EQ(png.width, GetParam().width);
  EXPECT_EQ(png.height, GetParam().height);
  EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_TRUE(png.hasSrgb);
  ASSERT_TRUE(png.hasGama);
  EXPECT_EQ(png.gama, 45455);
}

TEST_P(PngFileTest, IsEmbeddedAsTheSameBytes) {
  QFile resource(QStringLiteral(":/") + QString::fromStdString(GetParam().path));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << "missing from the resources";
  const QByteArray embedded = resource.readAll();
  const Bytes onDisk = readFile(GetParam().path);
  ASSERT_FALSE(onDisk.empty());
  EXPECT_TRUE(Bytes(embedded.begin(), embedded.end()) == onDisk) << "differs from the file";
}

std::string pngTestName(const testing::TestParamInfo<PngFile>& info) {
  std::string name;
  for (char c : info.param.path) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Committed, PngFileTest, testing::ValuesIn(allPngFiles()), pngTestName);

// The web page's icons are files beside the page, not resources of the program.
class WebIconFileTest : public testing::TestWithParam<PngFile> {};

TEST_P(WebIconFileTest, IsSizedEightBitRgbaDeclaringSrgb) {
  const DecodedPng png = decodeFile(GetParam().path);
  ASSERT_TRUE(png.ok) << "libpng could not read it";
  EXPECT_EQ(png.width, GetParam().width);
  EXPECT_EQ(png.height, GetParam().height);
  EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_TRUE(png.hasSrgb);
}

std::vector<PngFile> webIconFiles() {
  std::vector<PngFile> files;
  for (int size : {192, 512}) {
    files.push_back(
        {webIconPath(size), static_cast<png_uint_32>(size), static_cast<png_uint_32>(size)});
  }
  return files;
}

INSTANTIATE_TEST_SUITE_P(Committed, WebIconFileTest, testing::ValuesIn(webIconFiles()),
                         pngTestName);

TEST(Resources, PathHelpersNameEmbeddedFiles) {
  for (const char* name : assets::kPictureNames) {
    for (int scale : {1, 2}) {
      EXPECT_TRUE(QFile::exists(assets::picturePath(QString::fromLatin1(name), scale)))
          << name << " at scale " << scale;
    }
  }
  const QStringList icons = assets::iconPaths();
  ASSERT_EQ(icons.size(), 5);
  for (const QString& path : icons) {
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  }
  const QImage bird(QStringLiteral(":/pictures/bird.png"));
  EXPECT_EQ(bird.width(), 38);
  EXPECT_EQ(bird.height(), 26);
}

// ---------------------------------------------------------------------------------------------
// Content the game relies on

TEST(Content, BirdHasTransparentCornersAndYellowBody) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const DecodedPng bird = decodeFile(picturePath("bird", scale));
    ASSERT_FALSE(bird.pixels.empty());
    const int right = static_cast<int>(bird.width) - 1;
    const int bottom = static_cast<int>(bird.height) - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) {
      EXPECT_EQ(bird.at(x, y).a, 0) << "corner " << x << "," << y;
    }
    const Rgba centre =
        bird.at(static_cast<int>(bird.width) / 2, static_cast<int>(bird.height) / 2);
    EXPECT_EQ(centre.a, 255);
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.g, 150);
    EXPECT_LT(centre.b, 120);
  }
}

TEST(Content, PipeCapIsAtTheOpenEndAndBodyIsNarrower) {
  struct Case {
    const char* name;
    bool capAtTop;
  };
  constexpr int kCapRows = 24;
  for (const Case& pipe : {Case{"pipeBottom", true}, Case{"pipeUp", false}}) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(std::string(pipe.name) + " at scale " + std::to_string(scale));
      const DecodedPng png = decodeFile(picturePath(pipe.name, scale));
      ASSERT_FALSE(png.pixels.empty());
      const int width = static_cast<int>(png.width);
      const int height = static_cast<int>(png.height);
      const int capMiddle = kCapRows * scale / 2;
      const int capRow = pipe.capAtTop ? capMiddle : height - 1 - capMiddle;
      const int bodyRows[] = {height / 2, pipe.capAtTop ? height - 1 : 0};
      // The cap spans the full width.
      EXPECT_EQ(png.at(0, capRow).a, 255);
      EXPECT_EQ(png.at(width - 1, capRow).a, 255);
      for (int row : bodyRows) {
        EXPECT_EQ(png.at(0, row).a, 0) << "row " << row;
        EXPECT_EQ(png.at(width - 1, row).a, 0) << "row " << row;
        const Rgba middle = png.at(width / 2, row);
        EXPECT_EQ(middle.a, 255) << "row " << row;
        EXPECT_GT(middle.g, middle.r + 40) << "row " << row;
        EXPECT_GT(middle.g, middle.b + 40) << "row " << row;
      }
    }
  }
}

TEST(Content, BackgroundAndGroundAreOpaque) {
  for (const char* name : {"bg", "fg"}) {
    for (int scale : {1, 2}) {
      const DecodedPng png = decodeFile(picturePath(name, scale));
      ASSERT_FALSE(png.pixels.empty()) << name;
      int translucent = 0;
      for (size_t i = 3; i < png.pixels.size(); i += 4) {
        translucent += png.pixels[i] != 255;
      }
      EXPECT_EQ(translucent, 0) << name << " at scale " << scale;
    }
  }
}

// The game scrolls the ground by wrapping it every 18 px (306 - 288), which only hides the
// jump if the picture repeats with that period.
TEST(Content, GroundRepeatsEveryEighteenPixels) {
  for (int scale : {1, 2}) {
    const DecodedPng fg = decodeFile(picturePath("fg", scale));
    ASSERT_FALSE(fg.pixels.empty());
    const int period = 18 * scale;
    int mismatches = 0;
    for (int y = 0; y < static_cast<int>(fg.height); ++y) {
      for (int x = 0; x + period < static_cast<int>(fg.width); ++x) {
        const Rgba a = fg.at(x, y);
        const Rgba b = fg.at(x + period, y);
        mismatches += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2;
      }
    }
    EXPECT_EQ(mismatches, 0) << "scale " << scale;
  }
}

TEST(Content, IconHasTransparentCornersAndOpaqueMiddle) {
  std::vector<std::pair<int, std::string>> icons;
  for (int size : {16, 24, 32, 48, 256}) icons.emplace_back(size, iconPath(size));
  for (int size : {192, 512}) icons.emplace_back(size, webIconPath(size));
  for (const auto& [size, path] : icons) {
    const DecodedPng icon = decodeFile(path);
    ASSERT_FALSE(icon.pixels.empty()) << path;
    EXPECT_EQ(icon.at(0, 0).a, 0) << path;
    EXPECT_EQ(icon.at(size - 1, size - 1).a, 0) << path;
    EXPECT_EQ(icon.at(size / 2, size / 2).a, 255) << path;
  }
}

// ---------------------------------------------------------------------------------------------
// Windows icon container

unsigned le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

std::uint32_t le32(const Bytes& b, size_t at) {
  return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

TEST(WindowsIcon, HoldsTheFiveSizesAsThirtyTwoBitPngs) {
  const Bytes ico = readFile(std::string("icons/") + assets::kIcoFileName);
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le16(ico, 0), 0u);
  EXPECT_EQ(le16(ico, 2), 1u) << "resource type must be icon";
  ASSERT_EQ(le16(ico, 4), 5u);
  ASSERT_GE(ico.size(), 6u + 5 * 16);

  const int sizes[] = {16, 24, 32, 48, 256};
  for (size_t i = 0; i < 5; ++i) {
    const size_t entry = 6 + 16 * i;
    const int size = sizes[i];
    SCOPED_TRACE(size);
    EXPECT_EQ(ico[entry], size == 256 ? 0 : size);
    EXPECT_EQ(ico[entry + 1], size == 256 ? 0 : size);
    EXPECT_EQ(le16(ico, entry + 4), 1u) << "planes";
    EXPECT_EQ(le16(ico, entry + 6), 32u) << "bits per pixel";
    const std::uint32_t length = le32(ico, entry + 8);
    const std::uint32_t offset = le32(ico, entry + 12);
    ASSERT_LE(static_cast<size_t>(offset) + length, ico.size());
    const Bytes image(ico.begin() + offset, ico.begin() + offset + length);
    EXPECT_EQ(image, readFile(iconPath(size))) << "differs from the committed icon PNG";
    const DecodedPng png = decodePng(image);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, static_cast<png_uint_32>(size));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(size));
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  }
}

// ---------------------------------------------------------------------------------------------
// Committed files against the drawing code; a failure here means someone changed a drawing
// and did not run the regenerate-assets target.
//
// The same drawing code does not give the same bytes on every x86-64 machine, so the files are
// compared with a tolerance rather than exactly. Measured on Qt 6.4.2 (Debian 12): every pixel
// that differed was partly transparent, by one step of one or two colour channels. Qt turns the
// premultiplied drawing into straight RGBA by dividing by alpha through RCPPS, the processor's
// approximate reciprocal, refined by one Newton-Raphson step (a copy of that arithmetic gives
// Qt's result in every partly transparent pixel here; exact division does not). RCPPS is
// specified only by its error bound, so its exact bits are the processor's own (they differ
// between vendors and models), and after the refinement a product near .5 rounds either way. No
// setting picks another path: QT_NO_CPU_FEATURE does nothing in Qt 6.4.2 (it compares each
// space-separated word with its table of names, which all start with a space, so no word ever
// matches, not even "sse2", which would abort), Qt made to see a processor with nothing beyond SSE2
// gives the same bytes, and glibc's hwcaps tunable changes only glibc's own routines.
//
// What a drawing change looks like is a difference a player can see: a shape that moved by one
// pixel changes whole edges by the full contrast across them, and a changed colour changes
// every pixel of its area. So the comparison is made on premultiplied values (what a pixel adds
// when it is drawn; a step of colour at alpha 6 adds nothing visible), a pixel counts as
// different when a channel is off by more than kSameWithin, and the files match when no channel
// is off by more than kNeverBeyond and at most one pixel in kDifferentShare differs.
constexpr int kSameWithin = 2;
constexpr int kNeverBeyond = 24;
constexpr int kDifferentShare = 1000;

struct Difference {
  int differentPixels = 0;
  int largestStep = 0;
};

std::ostream& operator<<(std::ostream& os, const Difference& d) {
  return os << d.differentPixels << " pixels differ by more than " << kSameWithin
            << ", the largest by " << d.largestStep;
}

int premultiplied(int channel, int alpha) { return (channel * alpha + 127) / 255; }

// Straight RGBA rows of the same size in both.
Difference compareRgba(const std::uint8_t* drawn, const std::uint8_t* committed, size_t pixels) {
  Difference result;
  for (size_t i = 0; i < pixels * 4; i += 4) {
    const int alphaDrawn = drawn[i + 3];
    const int alphaCommitted = committed[i + 3];
    int step = std::abs(alphaDrawn - alphaCommitted);
    for (size_t c = 0; c < 3; ++c) {
      step = std::max(step, std::abs(premultiplied(drawn[i + c], alphaDrawn) -
                                     premultiplied(committed[i + c], alphaCommitted)));
    }
    result.differentPixels += step > kSameWithin;
    result.largestStep = std::max(result.largestStep, step);
  }
  return result;
}

bool sameDrawing(const Difference& d, size_t pixels) {
  return d.largestStep <= kNeverBeyond &&
         static_cast<size_t>(d.differentPixels) * kDifferentShare <= pixels;
}

testing::AssertionResult matchesDrawing(const QImage& drawn, const DecodedPng& png) {
  if (png.pixels.empty() || drawn.width() != static_cast<int>(png.width) ||
      drawn.height() != static_cast<int>(png.height) || drawn.format() != QImage::Format_RGBA8888) {
    return testing::AssertionFailure() << "not the same size and format";
  }
  const QImage packed = drawn.copy();  // no padding between rows
  const size_t pixels = static_cast<size_t>(drawn.width()) * static_cast<size_t>(drawn.height());
  const Difference d = compareRgba(packed.constBits(), png.pixels.data(), pixels);
  if (!sameDrawing(d, pixels)) {
    return testing::AssertionFailure() << d;
  }
  return testing::AssertionSuccess() << d;
}

TEST(Regeneration, CommittedFilesMatchTheDrawingCode) {
  for (const char* name : assets::kPictureNames) {
    const assets::Picture* picture = assets::findPicture(name);
    ASSERT_NE(picture, nullptr) << name;
    for (int scale : {1, 2}) {
      EXPECT_TRUE(
          matchesDrawing(assets::render(*picture, scale), decodeFile(picturePath(name, scale))))
          << name << " at scale " << scale;
    }
  }
  for (int size : assets::kIconSizes) {
    EXPECT_TRUE(matchesDrawing(assets::renderIcon(size), decodeFile(iconPath(size)))) << size;
  }
  for (int size : assets::kWebIconSizes) {
    EXPECT_TRUE(matchesDrawing(assets::renderIcon(size), decodeFile(webIconPath(size)))) << size;
  }
}

// The tolerance takes in what differs between machines and nothing a player would see: the
// committed bird against itself with one-step noise in its translucent pixels, shifted by one
// pixel, and with its body colour changed.
TEST(Regeneration, ToleranceSeesAMovedShapeAndAChangedColourButNotRoundingNoise) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const DecodedPng bird = decodeFile(picturePath("bird", scale));
    ASSERT_FALSE(bird.pixels.empty());
    const size_t pixels = static_cast<size_t>(bird.width) * bird.height;
    const std::uint8_t* original = bird.pixels.data();

    std::vector<std::uint8_t> noisy = bird.pixels;
    for (size_t i = 0; i < noisy.size(); i += 4) {
      if (noisy[i + 3] != 0 && noisy[i + 3] != 255) {
        noisy[i + (i / 4) % 3] ^= 1;
      }
    }
    EXPECT_TRUE(sameDrawing(compareRgba(noisy.data(), original, pixels), pixels))
        << compareRgba(noisy.data(), original, pixels);

    std::vector<std::uint8_t> moved(bird.pixels.size(), 0);
    std::copy(bird.pixels.begin(), bird.pixels.end() - 4, moved.begin() + 4);
    EXPECT_FALSE(sameDrawing(compareRgba(moved.data(), original, pixels), pixels));

    std::vector<std::uint8_t> recoloured = bird.pixels;
    for (size_t i = 0; i < recoloured.size(); i += 4) {
      const bool yellow = recoloured[i] > 200 && recoloured[i + 2] < 120;
      if (yellow) {
        recoloured[i + 2] = static_cast<std::uint8_t>(recoloured[i + 2] + 12);
      }
    }
    EXPECT_FALSE(sameDrawing(compareRgba(recoloured.data(), original, pixels), pixels));
  }
}

}  // namespace
