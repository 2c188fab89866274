#pragma once
// The compositor's pixel kernels over premultiplied 0xAARRGGBB pixels: source over destination,
// and the copies of opaque runs. Each comes in plain C++ and, where the build has them, in SSE2
// (every x86-64 build); the compositor takes the widest, and the plain ones are the whole of it
// in a build without SSE2. Every pair gives the same pixels, which the model's tests check by
// running the two side by side. Inline, so that a band's loop keeps everything in registers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace composition::kernels {

// Each channel of a premultiplied pixel times alpha / 255, rounded: two channels per multiply.
[[gnu::always_inline]] inline std::uint32_t timesAlpha(std::uint32_t pixel, std::uint32_t alpha) {
  std::uint32_t redBlue = (pixel & 0x00ff00ffu) * alpha + 0x00800080u;
  redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  std::uint32_t alphaGreen = ((pixel >> 8) & 0x00ff00ffu) * alpha + 0x00800080u;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return redBlue | alphaGreen;
}

// One pixel over another.
[[gnu::always_inline]] inline std::uint32_t overPlain(std::uint32_t pixel, std::uint32_t beneath) {
  return pixel + timesAlpha(beneath, 255 - (pixel >> 24));
}

// A run of pixels over a run of others.
[[gnu::always_inline]] inline void blendPartialPlain(std::uint32_t* to, const std::uint32_t* from,
                                                     int count) {
  for (int i = 0; i < count; ++i) to[i] = overPlain(from[i], to[i]);
}

// One pixel over each of a column of others, a row below one another.
[[gnu::always_inline]] inline void blendColumnOfPlain(std::uint32_t* to, std::ptrdiff_t step,
                                                      std::uint32_t pixel, int count) {
  for (int i = 0; i < count; ++i, to += step) *to = overPlain(pixel, *to);
}

// A column of pixels over another, each a row below the one before.
[[gnu::always_inline]] inline void blendColumnPlain(std::uint32_t* to, std::ptrdiff_t toStep,
                                                    const std::uint32_t* from,
                                                    std::ptrdiff_t fromStep, int count) {
  for (int i = 0; i < count; ++i, to += toStep, from += fromStep) *to = overPlain(*from, *to);
}

// A strip of pixels copied, `count` a row, one row below another.
[[gnu::always_inline]] inline void copyStripPlain(std::uint32_t* to, std::ptrdiff_t toStep,
                                                  const std::uint32_t* from,
                                                  std::ptrdiff_t fromStep, int count, int rows) {
  if (count <= 0) return;
  for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof *to);
  }
}

#if defined(__SSE2__)
// The four channels at once: the same sums as timesAlpha, one channel to each 16-bit lane.
[[gnu::always_inline]] inline std::uint32_t overSse2(std::uint32_t pixel, std::uint32_t beneath) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_cvtsi32_si128(static_cast<int>(pixel));
  const __m128i alpha = _mm_shufflelo_epi16(_mm_unpacklo_epi8(top, zero), 0xff);
  const __m128i times = _mm_xor_si128(alpha, _mm_set1_epi16(255));  // 255 - alpha
  __m128i sum =
      _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(beneath)), zero), times);
  sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum))) + pixel;
}

// Four pixels over four others at once.
[[gnu::always_inline]] inline __m128i overFour(__m128i top, __m128i beneath) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i through = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const auto times = [&](__m128i pixels, __m128i alphas) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(alphas, 0xff), 0xff);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pixels, _mm_xor_si128(alpha, through)), half);
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
  };
  const __m128i low = times(_mm_unpacklo_epi8(beneath, zero), _mm_unpacklo_epi8(top, zero));
  const __m128i high = times(_mm_unpackhi_epi8(beneath, zero), _mm_unpackhi_epi8(top, zero));
  return _mm_add_epi8(_mm_packus_epi16(low, high), top);
}

// Four pixels a column apart, and back.
[[gnu::always_inline]] inline __m128i fourOf(const std::uint32_t* first, std::ptrdiff_t step) {
  const auto at = [&](int i) { return _mm_cvtsi32_si128(static_cast<int>(first[i * step])); };
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(1)), _mm_unpacklo_epi32(at(2), at(3)));
}

[[gnu::always_inline]] inline void storeFour(std::uint32_t* first, std::ptrdiff_t step,
                                             __m128i four) {
  first[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(four));
  first[step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 4)));
  first[2 * step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 8)));
  first[3 * step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 12)));
}

[[gnu::always_inline]] inline void blendPartialSse2(std::uint32_t* to, const std::uint32_t* from,
                                                    int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i beneath = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), overFour(top, beneath));
  }
  for (; i < count; ++i) to[i] = overSse2(from[i], to[i]);
}

[[gnu::always_inline]] inline void blendColumnOfSse2(std::uint32_t* to, std::ptrdiff_t step,
                                                     std::uint32_t pixel, int count) {
  int i = 0;
  // What the pixel lets through of each channel beneath, worked out once for the column.
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const __m128i top = _mm_set1_epi32(static_cast<int>(pixel));
  const __m128i through = _mm_xor_si128(
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi8(top, zero), 0xff), 0xff),
      _mm_set1_epi16(255));
  const auto times = [&](__m128i beneath) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(beneath, through), half);
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
  };
  for (; i + 4 <= count; i += 4, to += 4 * step) {
    const __m128i beneath = fourOf(to, step);
    storeFour(to, step,
              _mm_add_epi8(_mm_packus_epi16(times(_mm_unpacklo_epi8(beneath, zero)),
                                            times(_mm_unpackhi_epi8(beneath, zero))),
                           top));
  }
  for (; i < count; ++i, to += step) *to = overSse2(pixel, *to);
}

[[gnu::always_inline]] inline void blendColumnSse2(std::uint32_t* to, std::ptrdiff_t toStep,
                                                   const std::uint32_t* from,
                                                   std::ptrdiff_t fromStep, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4, to += 4 * toStep, from += 4 * fromStep) {
    storeFour(to, toStep, overFour(fourOf(from, fromStep), fourOf(to, toStep)));
  }
  for (; i < count; ++i, to += toStep, from += fromStep) *to = overSse2(*from, *to);
}

// A strip beside a pipe is a few pixels wide: what it takes is chosen once for the strip, and
// each row is then a load and a store or two (copies of four pixels, or two, that overlap where
// the count is not a multiple of them); a wider one is the library's.
[[gnu::always_inline]] inline void copyStripSse2(std::uint32_t* to, std::ptrdiff_t toStep,
                                                 const std::uint32_t* from, std::ptrdiff_t fromStep,
                                                 int count, int rows) {
  const auto load = [](const std::uint32_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto store = [](std::uint32_t* at, __m128i four) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), four);
  };
  if (count <= 0) return;
  if (count >= 8 && count <= 12) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = load(from);
      const __m128i b = load(from + 4);
      const __m128i c = load(from + count - 4);
      store(to, a);
      store(to + 4, b);
      store(to + count - 4, c);
    }
  } else if (count > 12 && count <= 16) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = load(from);
      const __m128i b = load(from + 4);
      const __m128i c = load(from + count - 8);
      const __m128i d = load(from + count - 4);
      store(to, a);
      store(to + 4, b);
      store(to + count - 8, c);
      store(to + count - 4, d);
    }
  } else if (count >= 4 && count < 8) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = load(from);
      const __m128i b = load(from + count - 4);
      store(to, a);
      store(to + count - 4, b);
    }
  } else if (count == 1) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) *to = *from;
  } else if (count < 4) {  // two, or three as two that overlap
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + count - 2));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), a);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 2), b);
    }
  } else {
    copyStripPlain(to, toStep, from, fromStep, count, rows);
  }
}

// The row's blocks of four held in registers for all the rows (each block its own name, none
// kept in memory), and the last four, which end at the count.
template <std::size_t... Block>
[[gnu::always_inline]] inline void repeatBlocks(std::uint32_t* to, std::ptrdiff_t step,
                                                const std::uint32_t* row, int count, int rows,
                                                std::index_sequence<Block...>) {
  const auto load = [row](std::ptrdiff_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
  };
  const __m128i blocks[] = {load(static_cast<std::ptrdiff_t>(4 * Block))..., load(count - 4)};
  for (int y = 0; y < rows; ++y, to += step) {
    const auto store = [to](std::ptrdiff_t at, __m128i four) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), four);
    };
    (store(static_cast<std::ptrdiff_t>(4 * Block), blocks[Block]), ...);
    store(count - 4, blocks[sizeof...(Block)]);
  }
}

template <std::size_t Blocks>
[[gnu::always_inline]] inline void repeatRowOf(std::uint32_t* to, std::ptrdiff_t step,
                                               const std::uint32_t* row, int count, int rows,
                                               std::size_t blocks) {
  if constexpr (Blocks > 0) {
    if (blocks < Blocks) return repeatRowOf<Blocks - 1>(to, step, row, count, rows, blocks);
  }
  repeatBlocks(to, step, row, count, rows, std::make_index_sequence<Blocks>());
}

// The same row of 4 to 64 pixels into each of `rows` rows: loaded once for all of them, where
// copying a row at a time would load it again for each.
[[gnu::always_inline]] inline void repeatRowSse2(std::uint32_t* to, std::ptrdiff_t step,
                                                 const std::uint32_t* row, int count, int rows) {
  // The blocks before the last, which ends at the count.
  repeatRowOf<15>(to, step, row, count, rows, static_cast<std::size_t>(count - 1) / 4);
}
#endif

// The widest this build has.
#if defined(__SSE2__)
inline constexpr auto& over = overSse2;
inline constexpr auto& blendPartial = blendPartialSse2;
inline constexpr auto& blendColumnOf = blendColumnOfSse2;
inline constexpr auto& blendColumn = blendColumnSse2;
inline constexpr auto& copyStrip = copyStripSse2;
inline constexpr auto& repeatRow = repeatRowSse2;  // without SSE2, copyStrip does its work
#else
inline constexpr auto& over = overPlain;
inline constexpr auto& blendPartial = blendPartialPlain;
inline constexpr auto& blendColumnOf = blendColumnOfPlain;
inline constexpr auto& blendColumn = blendColumnPlain;
inline constexpr auto& copyStrip = copyStripPlain;
#endif

// Pixels of any alpha over others: the opaque ones copied, the clear ones left out.
inline void blendRow(std::uint32_t* to, const std::uint32_t* from, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t alpha = from[i] >> 24;
    if (alpha == 255) {
      to[i] = from[i];
    } else if (alpha != 0) {
      to[i] = over(from[i], to[i]);
    }
  }
}

}  // namespace composition::kernels
