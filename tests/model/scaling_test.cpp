// The pictures' scaler against its own definition worked out one pixel at a time, on every set of
// instructions this processor has: the fast paths (rows of one colour filled, rows the same as
// the one above copied, neighbours mixed four or eight at a time, a lone pixel given a neighbour
// counted at nought) must not change a pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "composition.h"

using composition::Pixels;
using composition::ScalerInstructions;
using geometry::Rect;

namespace {

// Which source pixels make one output pixel along an axis, and their weights in 256ths: bilinear
// between the two nearest centres where the axis is enlarged, the share of each pixel covered
// where it is shrunk; rounded, the rest of 256 going to the heaviest.
struct Tap {
  int first = 0;
  std::vector<std::uint32_t> weights;
};

Tap tapOf(int from, int to, int i) {
  std::vector<double> exact;
  Tap tap;
  const double ratio = static_cast<double>(from) / to;
  if (to > from) {
    const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, from - 1.0);
    tap.first = std::min(static_cast<int>(centre), std::max(0, from - 2));
    exact.push_back(1 - (centre - tap.first));
    if (from > 1) exact.push_back(centre - tap.first);
  } else {
    const double start = i * ratio;
    const double end = (i + 1) * ratio;
    tap.first = static_cast<int>(start);
    for (int k = tap.first; k < from && k < end; ++k) {
      exact.push_back((std::min<double>(k + 1, end) - std::max<double>(k, start)) / ratio);
    }
  }
  int sum = 0;
  std::size_t heaviest = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    tap.weights.push_back(static_cast<std::uint32_t>(std::lround(exact[k] * 256)));
    sum += static_cast<int>(tap.weights.back());
    if (exact[k] > exact[heaviest]) heaviest = k;
  }
  const int heaviestWeight = static_cast<int>(tap.weights[heaviest]) + 256 - sum;
  if (std::abs(heaviestWeight - exact[heaviest] * 256) <= exact[heaviest] * 128) {
    tap.weights[heaviest] = static_cast<std::uint32_t>(heaviestWeight);
    return tap;
  }
  // Unless that moves the heaviest by more than half its share: then each weight is the step of
  // the rounded running total.
  double total = 0;
  long before = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    total += exact[k] * 256;
    const long upTo = k + 1 == exact.size() ? 256 : std::min(std::lround(total), 256L);
    tap.weights[k] = static_cast<std::uint32_t>(upTo - before);
    before = upTo;
  }
  return tap;
}

std::uint32_t channel(std::uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xff; }

// Across first, each channel rounded to 8 bits, then down, rounded again.
std::uint32_t pixelAt(const Pixels& source, int width, int height, int x, int y) {
  const Tap across = tapOf(source.width, width, x);
  const Tap down = tapOf(source.height, height, y);
  std::uint32_t pixel = 0;
  for (int c = 0; c < 4; ++c) {
    std::uint32_t sum = 128;
    for (std::size_t k = 0; k < down.weights.size(); ++k) {
      const std::uint32_t* row =
          source.data.data() +
          static_cast<std::size_t>(down.first + static_cast<int>(k)) * source.width;
      std::uint32_t acrossSum = 128;
      for (std::size_t j = 0; j < across.weights.size(); ++j) {
        acrossSum += channel(row[across.first + static_cast<int>(j)], c) * across.weights[j];
      }
      sum += (acrossSum >> 8) * down.weights[k];
    }
    pixel |= (sum >> 8) << (8 * c);
  }
  return pixel;
}

// Premultiplied pixels of every alpha, with what the fast paths look for, in runs of three rows:
// rows of many colours; of one colour; of one colour but for their first or their last pixel
// (the same colour down the run, so that neighbours differ in that pixel alone); a row of many
// colours and two copies of it; three rows of one and the same colour.
Pixels picture(int width, int height, std::uint32_t seed) {
  Pixels result{width, height, {}, false};
  std::uint32_t state = seed * 2654435761u + 1;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const auto any = [&next] {
    const std::uint32_t alpha = next() % 4 == 0 ? 255 : next() & 0xff;
    std::uint32_t pixel = alpha << 24;
    for (int c = 0; c < 3; ++c) pixel |= (alpha == 0 ? 0 : next() % (alpha + 1)) << (8 * c);
    return pixel;
  };
  std::uint32_t colour = any();
  for (int y = 0; y < height; ++y) {
    const int kind = (y / 3) % 6;
    const bool firstOfRun = y % 3 == 0;
    if (firstOfRun || kind == 1) colour = any();
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = colour;
      if (kind == 0 || (kind == 4 && firstOfRun) || (kind == 2 && x == 0) ||
          (kind == 3 && x == width - 1)) {
        pixel = any();
      } else if (kind == 4) {
        pixel = result.data[result.data.size() - static_cast<std::size_t>(width)];
      }
      result.data.push_back(pixel);
    }
  }
  return result;
}

class Instructions {
 public:
  explicit Instructions(ScalerInstructions wanted)
      : was_(composition::scalerInstructions()),
        chosen_(composition::useScalerInstructions(wanted)) {}
  ~Instructions() { composition::useScalerInstructions(was_); }
  Instructions(const Instructions&) = delete;
  Instructions& operator=(const Instructions&) = delete;
  bool chosen() const { return chosen_; }

 private:
  ScalerInstructions was_;
  bool chosen_;
};

class ScalingOn : public testing::TestWithParam<ScalerInstructions> {};

TEST_P(ScalingOn, GivesEveryPixelOfTheTwoPassesWorkedOutOneAtATime) {
  const Instructions instructions(GetParam());
  if (!instructions.chosen()) GTEST_SKIP() << "this processor has no such instructions";
  struct Case {
    int sourceWidth, sourceHeight, width, height;
  };
  const Case cases[] = {
      {7, 12, 95, 31},    // enlarged across (by a ratio that makes all eight pixels' pairs differ),
                          // shrunk down
      {29, 20, 29, 20},   // its own size: every pixel a tap of one
      {52, 45, 40, 201},  // shrunk across by less than two (two or three taps), enlarged down
      {31, 41, 9, 11},    // shrunk a lot both ways
      {30, 25, 390, 77},  // enlarged a lot both ways, a sky's shape
      {1, 10, 13, 17},    // one column
      {12, 1, 5, 9},      // one row
      {2, 3, 1, 1},       // to a single pixel
      {300, 90, 4, 2},    // shrunk so far that the rounded weights outweigh the heaviest
      {2, 3, 512, 640},   // enlarged so that both weights of a pair are rounded up from a half
  };
  for (const Case& c : cases) {
    const Pixels source =
        picture(c.sourceWidth, c.sourceHeight, static_cast<std::uint32_t>(c.width));
    const Pixels whole = composition::scaled(source, c.width, c.height);
    ASSERT_EQ(whole.width, c.width);
    ASSERT_EQ(whole.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(whole.data[static_cast<std::size_t>(y) * c.width + x],
                  pixelAt(source, c.width, c.height, x, y))
            << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height
            << " at " << x << "," << y;
      }
    }
    // Parts that begin and end off any step of four or eight, into rows with room between them.
    for (const Rect& part : {Rect{c.width / 3, c.height / 4, c.width, c.height},
                             Rect{c.width - 1, 0, c.width, c.height},
                             Rect{0, c.height - 1, c.width * 2 / 3 + 1, c.height}}) {
      if (part.empty()) continue;
      const std::ptrdiff_t stride = part.width() + 3;
      std::vector<std::uint32_t> into(static_cast<std::size_t>(stride) * part.height(), 0x12345678);
      composition::scalePartInto(source, c.width, c.height, part, into.data(), stride);
      for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < stride; ++x) {
          const std::uint32_t expected =
              x < part.width()
                  ? whole.data[static_cast<std::size_t>(y + part.top) * c.width + x + part.left]
                  : 0x12345678u;
          ASSERT_EQ(into[static_cast<std::size_t>(y * stride + x)], expected)
              << c.width << "x" << c.height << " part at " << part.left << "," << part.top
              << ", pixel " << x << "," << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instructions, ScalingOn,
                         testing::Values(ScalerInstructions::Plain, ScalerInstructions::Sse2,
                                         ScalerInstructions::Avx2),
                         [](const testing::TestParamInfo<ScalerInstructions>& info) {
                           switch (info.param) {
                             case ScalerInstructions::Plain:
                               return "Plain";
                             case ScalerInstructions::Sse2:
                               return "Sse2";
                             case ScalerInstructions::Avx2:
                               return "Avx2";
                           }
                           return "Other";
                         });

TEST(Scaling, ShrunkToAFewPixelsGivesTheAverageOfWhatEachCovers) {
  // Far more source pixels to a target pixel than its weights have steps (256): every one
  // counted alike would give none a weight, and the rest of them all to one would outweigh it.
  for (const auto& [width, height] :
       {std::pair{288, 512}, std::pair{600, 30}, std::pair{40, 900}}) {
    Pixels ramp{width, height, {}, true};
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / (width - 1));
        const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / (height - 1));
        const std::uint32_t blue = (x + y) % 2 ? 255 : 0;
        ramp.data.push_back(0xff000000u | red << 16 | green << 8 | blue);
        sums[0] += blue;
        sums[1] += green;
        sums[2] += red;
      }
    }
    const std::uint32_t pixel = composition::scaled(ramp, 1, 1).data.at(0);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(static_cast<double>((pixel >> (8 * c)) & 0xff), sums[c] / (width * height), 2.0)
          << width << "x" << height << " channel " << c;
    }
    EXPECT_EQ(pixel >> 24, 255u);
  }
}

TEST(Scaling, TakesTheWidestInstructionsThisProcessorHas) {
  const ScalerInstructions widest = composition::scalerInstructions();
  const Instructions instructions(ScalerInstructions::Avx2);
  EXPECT_EQ(widest == ScalerInstructions::Avx2, instructions.chosen());
#if defined(__x86_64__)
  EXPECT_NE(widest, ScalerInstructions::Plain) << "SSE2 is on every x86-64";
#else
  EXPECT_EQ(widest, ScalerInstructions::Plain) << "a build without SSE2 has the plain rows alone";
#endif
}

}  // namespace
