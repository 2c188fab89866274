// The compositor's pixel kernels, each against a pixel worked out on its own: the plain ones that
// a build without SSE2 composes with, and the SSE2 ones every x86-64 build takes, side by side.

#include "composition_kernels.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernels = composition::kernels;

namespace {

// Premultiplied pixels of every alpha, no channel above its alpha, from a fixed sequence.
class Pixels {
 public:
  // Each call advances a fixed-seed linear congruential sequence, so every run and every `Pixels`
  // object yields the same pixels; alpha comes from the top byte of one step, each colour channel
  // from a further step.
  std::uint32_t next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    const std::uint32_t alpha = seed_ >> 24;
    std::uint32_t pixel = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      seed_ = seed_ * 1664525u + 1013904223u;
      // Reducing modulo alpha + 1 keeps every channel at or below its alpha, as premultiplied
      // pixels require: alpha 0 forces 0, alpha 255 allows any level.
      pixel |= ((seed_ >> 16) % (alpha + 1)) << shift;
    }
    return pixel;
  }
  std::vector<std::uint32_t> row(std::size_t count) {
    std::vector<std::uint32_t> pixels(count);
    for (std::uint32_t& pixel : pixels) pixel = next();
    return pixels;
  }

 private:
  // Every `Pixels` starts here, so two objects made in the same test hand out the same sequence.
  std::uint32_t seed_ = 12345;
};

// Source over destination, premultiplied, each channel rounded to the nearest.
std::uint32_t overByHand(std::uint32_t top, std::uint32_t beneath) {
  // `through` is the share of the pixel beneath that shows: top alpha 128 gives 127, and a beneath
  // level of 255 then adds (255 × 127 + 127) / 255 = 127.
  const std::uint32_t through = 255 - (top >> 24);
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t below = (beneath >> shift) & 0xff;
    // The +127 rounds the division to the nearest. Because the top channel is at most its alpha,
    // each channel sums to at most alpha + (255 − alpha) = 255, so nothing carries into the next
    // byte. The shift reaches 24, so alpha is blended the same way.
    result |= (((top >> shift) & 0xff) + (below * through + 127) / 255) << shift;
  }
  return result;
}

// Gathers one implementation's four kernels so the same checks run over each.
struct Blender {
  const char* name;
  void (*row)(std::uint32_t* to, const std::uint32_t* from, int count);
  // The steps count pixels between successive entries of `to` and of `from`.
  void (*column)(std::uint32_t* to, std::ptrdiff_t toStep, const std::uint32_t* from,
                 std::ptrdiff_t fromStep, int count);
  void (*columnOf)(std::uint32_t* to, std::ptrdiff_t step, std::uint32_t pixel, int count);
  std::uint32_t (*one)(std::uint32_t pixel, std::uint32_t beneath);
};

// The SSE2 entry exists only when the compiler targets SSE2.
const Blender kBlenders[] = {
    {"plain", kernels::blendPartialPlain, kernels::blendColumnPlain, kernels::blendColumnOfPlain,
     kernels::overPlain},
#if defined(__SSE2__)
    {"SSE2", kernels::blendPartialSse2, kernels::blendColumnSse2, kernels::blendColumnOfSse2,
     kernels::overSse2},
#endif
};

TEST(CompositionKernels, EveryBlendIsSourceOverRoundedToTheNearest) {
  for (const Blender& blender : kBlenders) {
    // One pixel: every alpha over every level of a channel, and a mix of the others.
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
      for (std::uint32_t level = 0; level < 256; ++level) {
        // The top pixel's channels alpha / 2, alpha and alpha / 3 stay within alpha. The pixel
        // beneath need not be premultiplied, since 255 − level can exceed its alpha.
        const std::uint32_t top = alpha << 24 | (alpha / 2) << 16 | alpha << 8 | (alpha / 3);
        const std::uint32_t beneath = level << 24 | (255 - level) << 16 | level << 8 | level / 2;
        ASSERT_EQ(blender.one(top, beneath), overByHand(top, beneath))
            << blender.name << ": alpha " << alpha << " over " << level;
      }
    }
    // Runs and columns of every length up to a few blocks of four, rows and columns apart.
    Pixels pixels;
    // Lengths 0 to 13 fall below, on and between several multiples of four, so any leftover-pixel
    // handling is reached.
    for (int count = 0; count <= 13; ++count) {
      // `top` holds 3 × count pixels and `beneath` 5 × count, so the columns with steps 3 and 5
      // stay inside their buffers; the row uses only the first count.
      const std::vector<std::uint32_t> top = pixels.row(static_cast<std::size_t>(count) * 3);
      const std::vector<std::uint32_t> beneath = pixels.row(static_cast<std::size_t>(count) * 5);
      std::vector<std::uint32_t> row = beneath;
      blender.row(row.data(), top.data(), count);
      std::vector<std::uint32_t> column = beneath;
      blender.column(column.data(), 5, top.data(), 3, count);
      std::vector<std::uint32_t> columnOf = beneath;
      // With a count of 0 there is no `top[0]` to pass.
      if (count > 0) blender.columnOf(columnOf.data(), 5, top[0], count);
      for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(row[at], overByHand(top[at], beneath[at])) << blender.name << " row " << count;
        EXPECT_EQ(column[5 * at], overByHand(top[3 * at], beneath[5 * at]))
            << blender.name << " column " << count;
        EXPECT_EQ(columnOf[5 * at], overByHand(top[0], beneath[5 * at]))
            << blender.name << " column of one " << count;
      }
      // Everything past the first count pixels must come through unchanged, which catches a kernel
      // that writes a whole block of four past the run's end.
      for (std::size_t at = 0; at < beneath.size(); ++at) {
        if (at < static_cast<std::size_t>(count)) continue;
        EXPECT_EQ(row[at], beneath[at]) << blender.name << ": past the row's end";
      }
      for (std::size_t at = 0; at < beneath.size(); ++at) {
        // Only every fifth pixel, up to count of them, belongs to the column.
        if (at % 5 == 0 && at / 5 < static_cast<std::size_t>(count)) continue;
        EXPECT_EQ(column[at], beneath[at]) << blender.name << ": beside the column";
        EXPECT_EQ(columnOf[at], beneath[at]) << blender.name << ": beside the column";
      }
    }
  }
}

// Copies of opaque runs, each width the SSE2 path takes its own way, into rows of a frame wider
// than the run: the run's pixels and not one beside them.
TEST(CompositionKernels, CopiesPutEveryPixelOfTheRunAndNothingBeside) {
  using Copy = void (*)(std::uint32_t * to, std::ptrdiff_t toStep, const std::uint32_t* from,
                        std::ptrdiff_t fromStep, int count, int rows);
  using Repeat = void (*)(std::uint32_t * to, std::ptrdiff_t step, const std::uint32_t* row,
                          int count, int rows);
  const struct {
    const char* name;
    Copy copy;
    Repeat repeat;  // null where the build has none
  } copiers[] = {
    {"plain", kernels::copyStripPlain, nullptr},
#if defined(__SSE2__)
    {"SSE2", kernels::copyStripSse2, kernels::repeatRowSse2},
#endif
  };
  constexpr int kRows = 5;
  // A run of up to 66 pixels starting at x 3 ends by 69, inside the 80-pixel stride, so a right
  // margin always remains. The extra frame row catches writes below the last row.
  constexpr std::ptrdiff_t kStride = 80;
  constexpr std::uint32_t kUntouched = 0x01020304;
  Pixels pixels;
  const std::vector<std::uint32_t> source = pixels.row(std::size_t{70} * kRows);
  for (const auto& copier : copiers) {
    for (int count = 0; count <= 66; ++count) {
      std::vector<std::uint32_t> frame(kStride * (kRows + 1), kUntouched);
      copier.copy(frame.data() + 3, kStride, source.data(), 70, count, kRows);
      std::vector<std::uint32_t> repeated(kStride * (kRows + 1), kUntouched);
      // `repeatRow` is called only with widths from 4 to 64; for other widths its frame goes
      // unchecked.
      const bool repeats = copier.repeat != nullptr && count >= 4 && count <= 64;
      if (repeats) copier.repeat(repeated.data() + 3, kStride, source.data(), count, kRows);
      for (std::ptrdiff_t y = 0; y <= kRows; ++y) {
        for (std::ptrdiff_t x = 0; x < kStride; ++x) {
          const bool inside = y < kRows && x >= 3 && x < 3 + count;
          const std::uint32_t pixel = frame[static_cast<std::size_t>(y * kStride + x)];
          ASSERT_EQ(pixel, inside ? source[static_cast<std::size_t>(y * 70 + x - 3)] : kUntouched)
              << copier.name << ": " << count << " copied, at " << x << "," << y;
          if (!repeats) continue;
          // Every row of the repeated frame must hold the first source row.
          ASSERT_EQ(repeated[static_cast<std::size_t>(y * kStride + x)],
                    inside ? source[static_cast<std::size_t>(x - 3)] : kUntouched)
              << copier.name << ": " << count << " repeated, at " << x << "," << y;
        }
      }
    }
  }
}

TEST(CompositionKernels, ABlendOfAnyAlphaCopiesTheOpaqueAndLeavesTheClear) {
  Pixels pixels;
  std::vector<std::uint32_t> top = pixels.row(40);
  // The opaque and clear pixels at 3 to 6 straddle the boundary between the first and second
  // blocks of four. An opaque top gives `through` 0 and so copies the top pixel, while a clear one
  // leaves the pixel beneath.
  top[3] = 0xff102030;
  top[4] = 0;
  top[5] = 0x00000000;
  top[6] = 0xffffffff;
  const std::vector<std::uint32_t> beneath = pixels.row(40);
  std::vector<std::uint32_t> row = beneath;
  kernels::blendRow(row.data(), top.data(), 40);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(row[i], overByHand(top[i], beneath[i])) << i;
}

}  // namespace
