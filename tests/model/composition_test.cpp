// The frame the native shells show: what a change damages, the drawing order, alpha, scaling, and
// the rule that keeps it honest: composing only what was damaged leaves exactly the pixels that
// composing the whole frame gives.

#include "composition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Unit1.h"

using composition::Damage;
using composition::PictureLayers;
using composition::Pixels;
using composition::Rect;
using composition::Surface;

namespace {

constexpr std::uint32_t kBackground = 0xff204060;

std::uint32_t premultiplied(std::uint32_t alpha, std::uint32_t red, std::uint32_t green,
                            std::uint32_t blue) {
  return (alpha << 24) | ((red * alpha / 255) << 16) | ((green * alpha / 255) << 8) |
         (blue * alpha / 255);
}

// A picture whose every pixel differs from its neighbours; unless opaque, with a transparent
// surround and, inside it, a half-transparent ring as the bird's edges have, in four rows of
// every sixteen; in the others a hard edge as the pipes have, which scaling makes a pixel wide.
// Through its middle half, like a pipe's body, every row is the same.
Pixels testPicture(int width, int height, bool opaque, std::uint32_t seed) {
  Pixels picture{width, height, {}, opaque};
  picture.data.reserve(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const int y = row > height / 4 && row < height * 3 / 4 ? height / 4 : row;
    const bool ring = y % 16 < 4;
    for (int x = 0; x < width; ++x) {
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      const std::uint32_t alpha = opaque || edge >= 3 || (!ring && edge > 0) ? 255
                                  : edge == 0                                ? 0
                                                                             : 60 * edge + 40;
      picture.data.push_back(premultiplied(alpha, (x * 7 + seed) & 0xff, (y * 5 + seed * 3) & 0xff,
                                           (x * y + seed * 11) & 0xff));
    }
  }
  return picture;
}

// The game's five pictures at their own sizes, and drawn twice as fine for scales above 1.
class TestPictures {
 public:
  TestPictures() {
    add("bg", 288, 512, true, 1);
    add("pipeBottom", 52, 378, false, 2);
    add("pipeUp", 52, 242, false, 3);
    add("bird", 38, 26, false, 4);
    add("fg", 306, 118, true, 5);
  }

  PictureLayers::Source source() const {
    return [this](const std::string& name, double scale) -> const Pixels& {
      return (scale > 1 ? doubled_ : normal_).at(name);
    };
  }

 private:
  void add(const std::string& name, int width, int height, bool opaque, std::uint32_t seed) {
    normal_[name] = testPicture(width, height, opaque, seed);
    doubled_[name] = testPicture(width * 2, height * 2, opaque, seed + 100);
  }

  std::map<std::string, Pixels> normal_;
  std::map<std::string, Pixels> doubled_;
};

Rect areaOf(const TForm& form, double scale) {
  return composition::deviceRect(0, 0, static_cast<float>(form.ClientWidth),
                                 static_cast<float>(form.ClientHeight), scale);
}

// A shell's back buffer: the layers that draw into it, and its pixels.
class Frame {
 public:
  Frame(const TForm& form, const TestPictures& pictures,
        PictureLayers::Scaler scaler = composition::scaled)
      : form_(form), layers_(form, pictures.source(), scaler) {}

  // Takes the model at a scale, and composes what that damaged; returns the damage.
  Damage update(double scale) {
    const Rect area = areaOf(form_, scale);
    if (area.width() != width_ || area.height() != height_) {
      width_ = area.width();
      height_ = area.height();
      pixels_.assign(static_cast<std::size_t>(width_) * height_, 0xdeadbeef);
    }
    Damage damage;
    layers_.sync(scale, area, damage);
    layers_.compose(Surface{pixels_.data(), width_, height_, width_}, damage, kBackground);
    return damage;
  }

  std::uint32_t at(int x, int y) const {
    return pixels_.at(static_cast<std::size_t>(y) * width_ + x);
  }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  PictureLayers& layers() { return layers_; }

 private:
  const TForm& form_;
  PictureLayers layers_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// The whole frame of the model as it is now, composed from nothing.
std::vector<std::uint32_t> composedWhole(const TForm& form, const TestPictures& pictures,
                                         double scale) {
  Frame whole(form, pictures);
  whole.update(scale);
  return whole.pixels();
}

::testing::AssertionResult sameFrame(const std::vector<std::uint32_t>& partly,
                                     const std::vector<std::uint32_t>& whole, int width) {
  if (partly.size() != whole.size()) {
    return ::testing::AssertionFailure() << "frames of different sizes";
  }
  long differing = 0;
  std::size_t first = 0;
  for (std::size_t i = partly.size(); i-- > 0;) {
    if (partly[i] != whole[i]) {
      ++differing;
      first = i;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << first % width << ", " << first / width
         << "): " << std::hex << partly[first] << " composed in parts, " << whole[first]
         << " whole";
}

struct Step {
  const char* what;
  void (*apply)(TForm1& form);
};

void fall(TForm1& form) { form.Timer1Timer(form.Timer1); }
void scroll(TForm1& form) { form.Timer2Timer(form.Timer2); }
void flap(TForm1& form) { form.Button1Click(form.Button1); }

// clang-format off
const Step kSteps[] = {
    {"a fall tick", fall},
    {"a scroll tick", scroll},
    {"the bird shows another picture", [](TForm1& f) { f.Image8->Bitmap = "pipeUp"; }},
    {"and its own again", [](TForm1& f) { f.Image8->Bitmap = "bird"; }},
    {"a pipe squeezed to nothing", [](TForm1& f) { f.Image5->Height = -3; }},
    {"eleven scroll ticks: pair 1 recycled", [](TForm1& f) { for (int i = 0; i < 11; ++i) scroll(f); }},
    {"ten flaps: the bird half out of the top", [](TForm1& f) { for (int i = 0; i < 10; ++i) flap(f); }},
    {"twelve fall ticks: the bird under the ground bar",
     [](TForm1& f) { for (int i = 0; i < 12; ++i) fall(f); }},
    {"a taller, narrower window", [](TForm1& f) { f.SetClientSize(300, 610); }},
    {"a scroll tick in it", scroll},
    {"a window so large its sky keeps no scaled copy", [](TForm1& f) { f.SetClientSize(1300, 1000); }},
    {"a flap and a scroll tick in it", [](TForm1& f) { flap(f); scroll(f); }},
    {"a window under 480 high: pipes behind the ground bar", [](TForm1& f) { f.SetClientSize(390, 260); }},
    {"both ticks in it", [](TForm1& f) { fall(f); scroll(f); }},
    {"the bird back in the playfield", [](TForm1& f) { f.Image8->Position.Y = 100; }},
    {"the bird far away", [](TForm1& f) { f.Image8->Position.Y = 1.0e9f; }},
};
// clang-format on

class PartialRepaint : public ::testing::TestWithParam<double> {};

TEST_P(PartialRepaint, LeavesThePixelsOfAWholeRepaintAfterEveryKindOfChange) {
  const double scale = GetParam();
  const TestPictures pictures;
  TForm1 form(nullptr);
  Frame frame(form, pictures);
  frame.update(scale);
  ASSERT_TRUE(
      sameFrame(frame.pixels(), composedWhole(form, pictures, scale), areaOf(form, scale).width()));
  for (const Step& step : kSteps) {
    step.apply(form);
    const Damage damage = frame.update(scale);
    EXPECT_FALSE(damage.empty()) << step.what << " damaged nothing";
    EXPECT_TRUE(sameFrame(frame.pixels(), composedWhole(form, pictures, scale),
                          areaOf(form, scale).width()))
        << "after " << step.what << " at scale " << scale;
  }
}

INSTANTIATE_TEST_SUITE_P(AtEveryScale, PartialRepaint,
                         ::testing::Values(0.75, 1.0, 1.25, 1.5, 2.0, 3.0));

// Every image of a container in the order it was made, each followed by its own.
void forEachImage(const TContainer& container, const std::function<void(const TImage&)>& visit) {
  for (const TControl* control : container.Children()) {
    if (const auto* image = dynamic_cast<const TImage*>(control)) visit(*image);
    forEachImage(*control, visit);
  }
}

// The frame worked out a pixel at a time, from scaled copies of the whole pictures: the
// background, then each picture over what is beneath (source over, premultiplied, rounded to
// the nearest), in the order the pictures were made.
std::vector<std::uint32_t> composedPixelByPixel(const TForm& form, const TestPictures& pictures,
                                                double scale) {
  const Rect area = areaOf(form, scale);
  PictureLayers places(form, pictures.source());  // where each picture goes, and nothing else
  Damage ignored;
  places.sync(scale, area, ignored);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(area.width()) * area.height(),
                                   kBackground);
  forEachImage(form, [&](const TImage& image) {
    const Rect placed = places.placedRect(image);
    const Rect shown = places.shownRect(image);
    if (shown.empty()) return;
    const Pixels copy = composition::scaled(pictures.source()(image.Bitmap, scale), placed.width(),
                                            placed.height());
    for (int y = shown.top; y < shown.bottom; ++y) {
      for (int x = shown.left; x < shown.right; ++x) {
        const std::uint32_t top =
            copy.data[static_cast<std::size_t>(y - placed.top) * copy.width + (x - placed.left)];
        std::uint32_t& pixel = frame[static_cast<std::size_t>(y) * area.width() + x];
        const std::uint32_t through = 255 - (top >> 24);
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const std::uint32_t beneath = (pixel >> shift) & 0xff;
          result |= (((top >> shift) & 0xff) + (beneath * through + 127) / 255) << shift;
        }
        pixel = result;
      }
    }
  });
  return frame;
}

// The pipes' and the bird's edges are partly transparent runs a pixel or a few wide, rows of
// the same runs are drawn together, and parts start and end anywhere across them.
TEST(Composition, EveryPixelIsEachPictureOverWhatIsBeneathInDrawingOrder) {
  const TestPictures pictures;
  for (const double scale : {1.0, 1.25, 2.0}) {
    TForm1 form(nullptr);
    Frame frame(form, pictures);
    frame.update(scale);
    for (int tick = 0; tick < 14; ++tick) {
      form.Timer2Timer(form.Timer2);  // pairs through the left edge and back in at the right
      if (tick % 3 == 0) form.Button1Click(form.Button1);
      frame.update(scale);
      ASSERT_TRUE(sameFrame(frame.pixels(), composedPixelByPixel(form, pictures, scale),
                            areaOf(form, scale).width()))
          << "after " << tick + 1 << " scroll ticks at scale " << scale;
    }
  }
}

// A shell may compose a part into a buffer of that part's size, or into its window system's own
// buffer whatever that held before: the pixels are the whole frame's all the same.
TEST(Composition, APartComposedOnItsOwnHasThePixelsOfTheWholeFrame) {
  const TestPictures pictures;
  TForm1 form(nullptr);
  for (const double scale : {1.0, 1.5}) {
    const std::vector<std::uint32_t> whole = composedWhole(form, pictures, scale);
    const int width = areaOf(form, scale).width();
    PictureLayers layers(form, pictures.source());
    Damage ignored;
    layers.sync(scale, areaOf(form, scale), ignored);
    for (const Rect& part : {Rect{0, 0, 1, 1}, Rect{10, 190, 90, 260}, Rect{150, 400, 378, 480},
                             Rect{200, 0, 260, 720}}) {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(part.width()) * part.height(),
                                        0x12345678);
      Damage damage;
      damage.add(part);
      layers.composeAt({pixels.data(), part.width(), part.height(), part.width()}, part.left,
                       part.top, damage, kBackground);
      for (int y = part.top; y < std::min(part.bottom, areaOf(form, scale).bottom); ++y) {
        for (int x = part.left; x < part.right; ++x) {
          ASSERT_EQ(pixels[static_cast<std::size_t>(y - part.top) * part.width() + (x - part.left)],
                    whole[static_cast<std::size_t>(y) * width + x])
              << "at " << x << "," << y << ", scale " << scale;
        }
      }
    }
  }
}

// Too large to keep a scaled copy of, the sky is scaled part by part as it is repainted: into
// the same pixels as a copy would hold.
TEST(Composition, APictureDrawnPartByPartShowsThePixelsOfItsScaledCopy) {
  const TestPictures pictures;
  TForm1 form(nullptr);
  form.SetClientSize(1300, 1000);
  Frame frame(form, pictures);
  frame.update(1);
  const Pixels sky = composition::scaled(pictures.source()("bg", 1), 1300, 968);
  for (int y = 0; y < 968; y += 7) {
    for (int x = 400; x < 1300; x += 5) {  // right of the pipes and the bird
      ASSERT_EQ(frame.at(x, y), sky.data[static_cast<std::size_t>(y) * 1300 + x]) << x << "," << y;
    }
  }
  EXPECT_LT(frame.layers().readyBytes(), 1300u * 968 * 4) << "a scaled copy of the sky was kept";
}

TEST(Composition, AScrollTickDamagesTheOldAndNewPlacesOfThePipesAndNothingElse) {
  const TestPictures pictures;
  TForm1 form(nullptr);
  Frame frame(form, pictures);
  frame.update(1);
  EXPECT_TRUE(frame.update(1).empty()) << "nothing changed, yet something was damaged";

  std::vector<Rect> swept;  // each pipe's old and new place together: 50 wide
  long long expected = 0;
  for (const TImage* pipe :
       {form.Image2, form.Image3, form.Image4, form.Image5, form.Image6, form.Image7}) {
    const Rect was = frame.layers().shownRect(*pipe);
    // A bottom pipe reaches a unit under the opaque ground bar, which hides it there.
    const Rect seen = composition::intersected(was, {0, 0, 378, 448});
    swept.push_back({seen.left - 10, seen.top, seen.right, seen.bottom});
    expected += 50LL * seen.height();
  }
  scroll(form);
  const Damage damage = frame.update(1);
  EXPECT_EQ(damage.area(), expected);
  for (const Rect& rect : damage.rects()) {
    bool inside = false;
    for (const Rect& pipe : swept) inside = inside || composition::intersected(rect, pipe) == rect;
    EXPECT_TRUE(inside) << "damaged " << rect.left << "," << rect.top << " " << rect.width() << "x"
                        << rect.height() << ", where no pipe was or is";
  }
}

// Under an opaque picture drawn over it, nothing a picture does changes the frame; under one
// that lets it through, everything it does.
TEST(Composition, WhatAnOpaquePictureDrawnOverItHidesIsNotDamaged) {
  const TestPictures pictures;
  TForm1 form(nullptr);
  Frame frame(form, pictures);
  form.Image8->Position = {100, 452};  // wholly under the ground bar (448 to 480)
  frame.update(1);
  form.Image8->Position = {120, 454};
  EXPECT_TRUE(frame.update(1).empty()) << "a move under the opaque bar";
  form.Image8->Bitmap = "pipeUp";
  EXPECT_TRUE(frame.update(1).empty()) << "another picture under the opaque bar";

  form.Image8->Bitmap = "bird";
  form.Image8->Position = {100, 440};  // half under it
  const Damage half = frame.update(1);
  EXPECT_EQ(half.area(), 33LL * (448 - 440)) << "only what shows above the bar";
  for (const Rect& rect : half.rects()) EXPECT_LE(rect.bottom, 448);
}

TEST(Composition, WhatAPictureLettingItThroughCoversIsDamaged) {
  TForm form(nullptr);
  form.SetClientSize(10, 10);
  const auto image = [&form](const char* bitmap) {
    auto* made = form.CreateComponent<TImage>();
    made->SetParent(form);
    made->Bitmap = bitmap;
    made->WrapMode = TImageWrapMode::Stretch;
    made->Width = made->Height = 4;
    return made;
  };
  TImage* below = image("red");
  image("green")->Position = {0, 0};  // half-transparent, drawn over the red one
  const std::map<std::string, Pixels> colours = {
      {"red", {1, 1, {0xffff0000}, true}},
      {"green", {1, 1, {0x80008000}, false}},
  };
  PictureLayers layers(
      form, [&](const std::string& name, double) -> const Pixels& { return colours.at(name); });
  Damage damage;
  layers.sync(1, {0, 0, 10, 10}, damage);
  damage.clear();
  below->Position = {1, 0};
  layers.sync(1, {0, 0, 10, 10}, damage);
  EXPECT_EQ(damage.area(), 5LL * 4) << "its old and new places, under the green one or not";
}

TEST(Composition, DrawsInCreationOrderWithPremultipliedAlpha) {
  // Red under half-transparent green under a small opaque blue; the blue one's own child
  // reaches out of it and is cut at its edges.
  TForm form(nullptr);
  form.SetClientSize(20, 10);
  const auto image = [](TContainer& parent, const char* bitmap, float x, float y, float w,
                        float h) {
    auto* made = parent.CreateComponent<TImage>();
    made->SetParent(parent);
    made->Bitmap = bitmap;
    made->WrapMode = TImageWrapMode::Stretch;
    made->Position = {x, y};
    made->Width = w;
    made->Height = h;
    return made;
  };
  image(form, "red", 0, 0, 10, 10);
  image(form, "green", 5, 0, 10, 10);
  TImage* blue = image(form, "blue", 7, 2, 2, 2);
  image(*blue, "white", 1, 1, 30, 30);

  const std::map<std::string, Pixels> colours = {
      {"red", {1, 1, {0xffff0000}, true}},
      {"green", {1, 1, {0x80008000}, false}},  // half of full green, premultiplied
      {"blue", {1, 1, {0xff0000ff}, true}},
      {"white", {1, 1, {0xffffffff}, true}},
  };
  PictureLayers layers(
      form, [&](const std::string& name, double) -> const Pixels& { return colours.at(name); });
  std::vector<std::uint32_t> pixels(200, 0);
  Damage damage;
  layers.sync(1, {0, 0, 20, 10}, damage);
  layers.compose({pixels.data(), 20, 10, 20}, damage, kBackground);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 20 + x]; };

  EXPECT_EQ(at(2, 5), 0xffff0000u) << "red alone";
  EXPECT_EQ(at(6, 5), 0xff7f8000u) << "green over red: 128 + 255 x 127 / 255 of each";
  EXPECT_EQ(at(12, 5), 0xff10a030u) << "green over the background";
  EXPECT_EQ(at(7, 2), 0xff0000ffu) << "blue over both";
  EXPECT_EQ(at(8, 3), 0xffffffffu) << "blue's child inside it";
  EXPECT_NE(at(9, 4), 0xffffffffu) << "blue's child outside it is cut off";
  EXPECT_EQ(at(18, 8), kBackground) << "nothing";
}

TEST(Composition, AFittedPictureKeepsItsProportionsCentred) {
  TForm form(nullptr);
  form.SetClientSize(100, 100);
  auto* image = form.CreateComponent<TImage>();
  image->SetParent(form);
  image->Bitmap = "wide";
  image->WrapMode = TImageWrapMode::Fit;
  image->Width = 100;
  image->Height = 100;
  const Pixels wide = testPicture(40, 20, true, 9);
  PictureLayers layers(form, [&](const std::string&, double) -> const Pixels& { return wide; });
  Damage damage;
  layers.sync(1, {0, 0, 100, 100}, damage);
  EXPECT_EQ(layers.shownRect(*image), (Rect{0, 25, 100, 75}));
  image->WrapMode = TImageWrapMode::Stretch;
  layers.sync(1, {0, 0, 100, 100}, damage);
  EXPECT_EQ(layers.shownRect(*image), (Rect{0, 0, 100, 100}));
}

// Runs out of memory while the flag is set.
bool memoryShort = false;
Pixels scaledUnlessMemoryIsShort(const Pixels& source, int width, int height) {
  if (memoryShort) throw std::bad_alloc();
  return composition::scaled(source, width, height);
}

TEST(Composition, DrawsWhatItCanWhenMemoryRunsShortAndEverythingOnceItIsBack) {
  const TestPictures pictures;
  TForm1 form(nullptr);
  Frame frame(form, pictures, scaledUnlessMemoryIsShort);
  memoryShort = true;
  ASSERT_NO_THROW(frame.update(1.5));
  memoryShort = false;
  const Damage damage = frame.update(1.5);
  EXPECT_EQ(damage.area(), static_cast<long long>(567) * 720) << "the whole frame again";
  EXPECT_TRUE(sameFrame(frame.pixels(), composedWhole(form, pictures, 1.5), 567));
}

TEST(Scaling, IsSmoothBothWaysAndKeepsColoursWithinAlpha) {
  // Enlarged: black to white in steps, no step skipped or overshot.
  const Pixels ramp{2, 1, {0xff000000, 0xffffffff}, true};
  const Pixels wide = composition::scaled(ramp, 8, 1);
  for (int x = 1; x < 8; ++x) {
    EXPECT_GE(wide.data[x] & 0xff, wide.data[x - 1] & 0xff) << "at " << x;
  }
  EXPECT_GT(wide.data[3] & 0xff, 0x20u);
  EXPECT_LT(wide.data[3] & 0xff, 0xe0u);
  for (const std::uint32_t pixel : wide.data) EXPECT_EQ(pixel >> 24, 255u);

  // Shrunk: a fine checkerboard averages to grey, not to one of its squares.
  Pixels checks{8, 8, {}, true};
  for (int i = 0; i < 64; ++i) checks.data.push_back(((i + i / 8) % 2) ? 0xffffffff : 0xff000000);
  const Pixels small = composition::scaled(checks, 2, 2);
  for (const std::uint32_t pixel : small.data) {
    EXPECT_NEAR(static_cast<int>(pixel & 0xff), 128, 8);
  }

  // A white picture with a transparent surround: the edge fades in alpha only, colours never
  // above it (a brighter fringe or a blend that overflows into the next channel).
  const Pixels edged = testPicture(12, 12, false, 0);
  Pixels white = edged;
  for (std::uint32_t& pixel : white.data) pixel = (pixel >> 24) * 0x01010101u;
  for (const auto& [w, h] : {std::pair{30, 30}, std::pair{5, 7}, std::pair{12, 40}}) {
    const Pixels shown = composition::scaled(white, w, h);
    ASSERT_EQ(shown.data.size(), static_cast<std::size_t>(w) * h);
    bool partly = false;
    for (const std::uint32_t pixel : shown.data) {
      const std::uint32_t alpha = pixel >> 24;
      ASSERT_LE((pixel >> 16) & 0xff, alpha);
      ASSERT_LE((pixel >> 8) & 0xff, alpha);
      ASSERT_LE(pixel & 0xff, alpha);
      partly = partly || (alpha > 0 && alpha < 255);
    }
    EXPECT_TRUE(partly) << w << "x" << h << ": an edge without half-transparent pixels";
  }
  // Half-transparent stripes of black and full red: a filter that rings would push the red
  // above the alpha it is premultiplied by.
  Pixels stripes{6, 1, {}, false};
  for (int x = 0; x < 6; ++x) stripes.data.push_back(x % 2 ? 0x80800000 : 0x80000000);
  for (const std::uint32_t pixel : composition::scaled(stripes, 40, 3).data) {
    ASSERT_LE((pixel >> 16) & 0xff, pixel >> 24) << std::hex << pixel;
  }
}

TEST(Scaling, APartHasThePixelsOfThatPartOfTheWhole) {
  const Pixels picture = testPicture(52, 40, false, 7);
  for (const auto& [width, height] : {std::pair{300, 90}, std::pair{40, 31}, std::pair{61, 200}}) {
    const Pixels whole = composition::scaled(picture, width, height);
    for (const Rect& part : {Rect{0, 0, width, height}, Rect{3, 5, 20, 29},
                             Rect{width - 1, height - 2, width, height}}) {
      const Pixels piece = composition::scaledPart(picture, width, height, part);
      ASSERT_EQ(piece.width, part.width());
      ASSERT_EQ(piece.height, part.height());
      for (int y = 0; y < piece.height; ++y) {
        for (int x = 0; x < piece.width; ++x) {
          ASSERT_EQ(piece.data[static_cast<std::size_t>(y) * piece.width + x],
                    whole.data[static_cast<std::size_t>(y + part.top) * width + x + part.left])
              << width << "x" << height << " at " << x + part.left << "," << y + part.top;
        }
      }
    }
  }
}

TEST(DamageRegion, KeepsDisjointRectanglesCoveringTheUnion) {
  const std::vector<std::vector<Rect>> cases = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}},
      {{2, 2, 4, 4}, {0, 0, 10, 10}},
      {{0, 0, 50, 200}, {-10, 0, 40, 200}, {30, 100, 60, 120}, {0, 0, 0, 5}},
      {{0, 0, 3, 3}, {3, 0, 6, 3}, {1, 1, 5, 2}},
  };
  for (const auto& rects : cases) {
    Damage damage;
    std::vector<int> covered(std::size_t{100} * 300, 0);
    long long union_ = 0;
    for (const Rect& rect : rects) {
      damage.add(rect);
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          int& cell = covered[static_cast<std::size_t>(y) * 100 + (x + 20)];
          if (cell++ == 0) ++union_;
        }
      }
    }
    EXPECT_EQ(damage.area(), union_);
    std::vector<int> counted(std::size_t{100} * 300, 0);
    for (const Rect& rect : damage.rects()) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          EXPECT_EQ(counted[static_cast<std::size_t>(y) * 100 + (x + 20)]++, 0)
              << "pixel " << x << "," << y << " damaged twice";
          EXPECT_GT(covered[static_cast<std::size_t>(y) * 100 + (x + 20)], 0);
        }
      }
    }
  }
}

// Qt takes a region in bands only: anything else it paints and flushes wrongly, unchecked.
TEST(DamageRegion, InBandsCoversTheSameAreaInTheFormOfAWindowSystemRegion) {
  std::vector<std::vector<Rect>> cases = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}},
      {{0, 0, 3, 3}, {3, 0, 6, 3}, {1, 1, 5, 2}},  // side by side: one span
      {{0, 0, 4, 2}, {0, 2, 4, 5}, {6, 0, 8, 5}},  // one above another: one band
      {{0, 0, 4, 2}, {0, 4, 4, 6}},                // the same spans with a gap between
      // a scroll tick's pipes, the bird between them, and an empty one
      {{94, 0, 144, 177},
       {198, 0, 248, 73},
       {302, 0, 352, 297},
       {198, 152, 248, 448},
       {16, 200, 49, 250},
       {94, 248, 144, 448},
       {302, 360, 352, 448},
       {5, 5, 5, 9}},
      {},
  };
  std::uint32_t seed = 7;
  const auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int set = 0; set < 40; ++set) {
    std::vector<Rect> rects;
    for (int i = next(8); i-- > 0;) {
      const int left = next(60) - 10;
      const int top = next(40);
      rects.push_back({left, top, left + next(30), top + next(30)});
    }
    cases.push_back(rects);
  }
  for (const auto& rects : cases) {
    std::vector<Rect> bands = {{1, 2, 3, 4}};  // what it held before does not count
    composition::inBands(rects, bands);
    std::vector<int> covered(std::size_t{100} * 500, 0);
    for (const Rect& rect : rects) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          covered[static_cast<std::size_t>(y) * 100 + (x + 20) / 4] |= 1 << ((x + 20) % 4);
        }
      }
    }
    std::vector<int> counted(std::size_t{100} * 500, 0);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const Rect& rect = bands[i];
      ASSERT_FALSE(rect.empty());
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          int& cell = counted[static_cast<std::size_t>(y) * 100 + (x + 20) / 4];
          ASSERT_EQ(cell & (1 << ((x + 20) % 4)), 0) << "pixel " << x << "," << y << " twice";
          cell |= 1 << ((x + 20) % 4);
        }
      }
      if (i == 0) continue;
      const Rect& before = bands[i - 1];
      if (before.top == rect.top) {
        EXPECT_EQ(before.bottom, rect.bottom) << "a band of uneven height";
        EXPECT_LT(before.right, rect.left) << "spans touching or out of order";
      } else {
        EXPECT_LE(before.bottom, rect.top) << "bands out of order";
      }
    }
    EXPECT_EQ(counted, covered) << "not the area the rectangles cover";
    // A band right under another has other spans than it.
    for (std::size_t first = 0, end = 0; first < bands.size(); first = end) {
      end = first;
      while (end < bands.size() && bands[end].top == bands[first].top) ++end;
      std::size_t under = end;
      while (under < bands.size() && bands[under].top == bands[end].top) ++under;
      if (end == bands.size() || bands[end].top != bands[first].bottom) continue;
      bool same = under - end == end - first;
      for (std::size_t k = 0; same && k < end - first; ++k) {
        same = bands[first + k].left == bands[end + k].left &&
               bands[first + k].right == bands[end + k].right;
      }
      EXPECT_FALSE(same) << "a band at " << bands[end].top << " not joined to the one above";
    }
  }
}

TEST(DeviceRects, NeighboursMeetAtEveryScaleAndFarOrNegativeOnesStayBounded) {
  for (const double scale : {0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    for (float x = 0; x < 50; x += 1) {
      const Rect left = composition::deviceRect(x, 0, 33, 1, scale);
      const Rect right = composition::deviceRect(x + 33, 0, 40, 1, scale);
      ASSERT_EQ(left.right, right.left) << "x " << x << " at " << scale;
    }
  }
  EXPECT_TRUE(composition::deviceRect(10, 10, -5, 20, 2).empty());
  // Halves away from zero, on both sides of it, as every shell rounds.
  const struct {
    float x;
    double scale;
    int left;
  } halves[] = {{0.5f, 1, 1},    {1.5f, 1, 2},      {-0.5f, 1, -1}, {-1.5f, 1, -2},
                {0.4f, 1.25, 1}, {-0.4f, 1.25, -1}, {0.3f, 1.5, 0}, {-0.3f, 1.5, 0},
                {2.49f, 1, 2},   {-2.49f, 1, -2}};
  for (const auto& half : halves) {
    EXPECT_EQ(composition::deviceRect(half.x, 0, 1, 1, half.scale).left, half.left)
        << half.x << " at " << half.scale;
  }
  const Rect far = composition::deviceRect(1.0e30f, -1.0e30f, 1.0e30f, 3, 8);
  EXPECT_LE(far.left, 8000000);
  EXPECT_GE(far.top, -8000000);
}

}  // namespace
