// The pictures' scaler (composition.h): each axis on its own, across on the source's rows and
// then down, with 8-bit fixed-point weights, the four channels of a premultiplied pixel with the
// same weights so that no colour ends up above its alpha.
//
// Where it goes fast: rows of one colour (a sky's gradient, most of a ground's rows) are never
// scaled across, only filled, and rows the same as the one above (a pipe's) are copied; the steps
// that mix two neighbours (every enlargement) go through SSE2, or AVX2 where the processor has it
// (chosen when the program runs: the program itself is built for any x86-64). Every path gives
// the same pixels as the plain one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "composition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define COMPOSITION_AVX2 1
#include <immintrin.h>
#endif

namespace composition {

using geometry::Rect;

namespace {

// Weights in fixed point: each output pixel's weights sum to exactly this, so that a weighted sum
// of 8-bit channels fits 16 bits.
constexpr int kWeightBits = 8;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

// Which source pixels make one output pixel along an axis, and how much each counts.
struct Taps {
  std::vector<int> first;  // per output pixel
  std::vector<int> count;
  std::vector<std::uint16_t> weights;  // count[i] of them per output pixel, in order
  std::vector<int> offset;             // where output pixel i's weights start
  int most = 0;                        // the largest count
  // Every output pixel made of two neighbours (one of them counted at nought where only one
  // counts, which adds nothing): the fast paths' case, every enlargement among them.
  bool pairs = false;
  // For pairs across: each output pixel's two weights, each four times (one per channel).
  std::vector<std::uint16_t> lanes;
};

// What std::lround gives for a value that is not negative, without its call.
std::uint32_t roundedWeight(double value) {
  const auto whole = static_cast<std::uint32_t>(value);
  return value - whole >= 0.5 ? whole + 1 : whole;
}

void addLanes(Taps& taps) {
  taps.lanes.reserve(4 * taps.weights.size());
  for (const std::uint16_t weight : taps.weights) taps.lanes.insert(taps.lanes.end(), 4, weight);
}

// An enlargement's, which the scaler makes most often (and a 4K window's sky at every repaint):
// the same weights as below, worked out without its lists.
Taps enlargingTaps(int from, int to, int begin, int end, bool lanes) {
  Taps taps;
  const auto count = static_cast<std::size_t>(end - begin);
  taps.first.reserve(count);
  taps.count.assign(count, 2);
  taps.offset.reserve(count);
  taps.weights.reserve(2 * count);
  const double ratio = static_cast<double>(from) / to;
  for (int i = begin; i < end; ++i) {
    const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, from - 1.0);
    const int first = std::min(static_cast<int>(centre), from - 2);
    const double fraction = centre - first;
    std::uint32_t weights[2] = {roundedWeight((1 - fraction) * kWeightOne),
                                roundedWeight(fraction * kWeightOne)};
    // The rest, a unit at most, to the heaviest: never more than half of its share.
    weights[fraction > 1 - fraction ? 1 : 0] += kWeightOne - weights[0] - weights[1];
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    taps.first.push_back(first);
    taps.weights.push_back(static_cast<std::uint16_t>(weights[0]));
    taps.weights.push_back(static_cast<std::uint16_t>(weights[1]));
  }
  taps.most = count > 0 ? 2 : 0;
  taps.pairs = true;
  if (lanes) addLanes(taps);
  return taps;
}

// One output pixel's exact weights in fixed point, rounded so that they sum to exactly one, the
// rest going to the heaviest, into `weights`.
void roundWeights(const std::vector<double>& exact, std::uint16_t* weights) {
  int sum = 0;
  std::size_t heaviest = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    const std::uint32_t weight = roundedWeight(exact[k] * kWeightOne);
    weights[k] = static_cast<std::uint16_t>(weight);
    sum += static_cast<int>(weight);
    if (exact[k] > exact[heaviest]) heaviest = k;
  }
  const int heaviestWeight = weights[heaviest] + static_cast<int>(kWeightOne) - sum;
  const double heaviestShare = exact[heaviest] * kWeightOne;
  if (std::abs(heaviestWeight - heaviestShare) * 2 <= heaviestShare) {
    weights[heaviest] = static_cast<std::uint16_t>(heaviestWeight);
    return;
  }
  // Shrunk so far (by more than about twenty) that what the rounding of many small weights gained
  // or lost would give the heaviest less than half or more than one and a half of its share: each
  // weight is instead where the running total's rounding steps, so that none is below nought,
  // they sum to one, and the pixels counted are spread evenly over those covered.
  double total = 0;
  int before = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    total += exact[k] * kWeightOne;
    const int upTo = k + 1 == exact.size() ? static_cast<int>(kWeightOne)
                                           : std::min(static_cast<int>(roundedWeight(total)),
                                                      static_cast<int>(kWeightOne));
    weights[k] = static_cast<std::uint16_t>(upTo - before);
    before = upTo;
  }
}

// Where no output pixel takes more than two, every one is made a pair, for the fast paths: a
// lone pixel gets a neighbour counted at nought, on the side the source goes on.
void pairUp(Taps& taps, int from, bool lanes) {
  const std::size_t count = taps.first.size();
  std::vector<std::uint16_t> paired(2 * count);
  for (std::size_t at = 0; at < count; ++at) {
    const std::uint16_t* weight = taps.weights.data() + taps.offset[at];
    if (taps.count[at] == 2) {
      paired[2 * at] = weight[0];
      paired[2 * at + 1] = weight[1];
    } else if (taps.first[at] + 1 < from) {
      paired[2 * at] = weight[0];
    } else {
      --taps.first[at];
      paired[2 * at + 1] = weight[0];
    }
    taps.count[at] = 2;
    taps.offset[at] = static_cast<int>(2 * at);
  }
  taps.weights = std::move(paired);
  taps.most = 2;
  taps.pairs = true;
  if (lanes) addLanes(taps);
}

// Enlarging interpolates between the two nearest pixel centres (bilinear); shrinking averages the
// pixels each output pixel covers, in proportion to how much of each it covers (an area average),
// as Qt's smooth scaling does. Edges are clamped. A picture of one pixel across is the same
// shrunk or enlarged: that pixel, whole.
Taps tapsFor(int from, int to, int begin, int end, bool lanes) {
  if (to > from && from >= 2) return enlargingTaps(from, to, begin, end, lanes);
  Taps taps;
  const auto count = static_cast<std::size_t>(end - begin);
  taps.first.resize(count);
  taps.count.resize(count);
  taps.offset.resize(count);
  const double ratio = static_cast<double>(from) / to;
  taps.weights.reserve(count * (static_cast<std::size_t>(ratio) + 2));
  std::vector<double> exact;
  for (int i = begin; i < end; ++i) {
    const auto at = static_cast<std::size_t>(i - begin);
    const double start = i * ratio;
    const double stop = (i + 1) * ratio;
    const int first = static_cast<int>(start);
    exact.clear();
    for (int k = first; k < from && k < stop; ++k) {
      exact.push_back((std::min<double>(k + 1, stop) - std::max<double>(k, start)) / ratio);
    }
    taps.first[at] = first;
    taps.count[at] = static_cast<int>(exact.size());
    taps.offset[at] = static_cast<int>(taps.weights.size());
    taps.most = std::max(taps.most, taps.count[at]);
    taps.weights.resize(taps.weights.size() + exact.size());
    roundWeights(exact, taps.weights.data() + taps.offset[at]);
  }
  if (taps.most <= 2 && from >= 2 && count > 0) pairUp(taps, from, lanes);
  return taps;
}

// Two pixels' channels times their weights, summed and rounded: two channels per multiply.
std::uint32_t mixed(std::uint32_t a, std::uint32_t aTimes, std::uint32_t b, std::uint32_t bTimes) {
  const std::uint32_t redBlue =
      (a & 0x00ff00ffu) * aTimes + (b & 0x00ff00ffu) * bTimes + 0x00800080u;
  const std::uint32_t alphaGreen =
      ((a >> 8) & 0x00ff00ffu) * aTimes + ((b >> 8) & 0x00ff00ffu) * bTimes + 0x00800080u;
  return ((redBlue >> 8) & 0x00ff00ffu) | (alphaGreen & 0xff00ff00u);
}

// Output pixel x of a row across, from its pair.
std::uint32_t mixedPair(const std::uint32_t* from, const Taps& taps, int x) {
  const std::uint32_t* pixel = from + taps.first[static_cast<std::size_t>(x)];
  const std::uint16_t* weight = taps.weights.data() + 2 * static_cast<std::size_t>(x);
  return mixed(pixel[0], weight[0], pixel[1], weight[1]);
}

// The kernels of the rows, in one set per kind of instructions.

void acrossPairsPlain(const std::uint32_t* from, const Taps& taps, std::uint32_t* to, int width) {
  for (int x = 0; x < width; ++x) to[x] = mixedPair(from, taps, x);
}

void mixRowsPlain(const std::uint8_t* upper, std::uint32_t upperTimes, const std::uint8_t* lower,
                  std::uint32_t lowerTimes, std::uint8_t* to, std::size_t bytes) {
  for (std::size_t j = 0; j < bytes; ++j) {
    to[j] = static_cast<std::uint8_t>((upper[j] * upperTimes + lower[j] * lowerTimes + 128) >> 8);
  }
}

void fillPlain(std::uint32_t* to, std::size_t count, std::uint32_t colour) {
  for (std::size_t i = 0; i < count; ++i) to[i] = colour;
}

void copyPlain(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
  std::memcpy(to, from, count * sizeof *to);
}

bool allOfPlain(const std::uint32_t* row, std::size_t count) {
  for (std::size_t i = 1; i < count; ++i) {
    if (row[i] != row[0]) return false;
  }
  return true;
}

#if defined(__SSE2__)
void acrossPairsSse2(const std::uint32_t* from, const Taps& taps, std::uint32_t* to, int width) {
  // Four output pixels at a time: each one's two source pixels in 16-bit lanes times its weights,
  // the two halves added. The same sums as the plain path.
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const auto* lanes = reinterpret_cast<const __m128i*>(taps.lanes.data());
  const auto times = [&](int x) {
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + taps.first[x]));
    return _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), _mm_loadu_si128(lanes + x));
  };
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i a = times(x);
    const __m128i b = times(x + 1);
    const __m128i c = times(x + 2);
    const __m128i d = times(x + 3);
    const __m128i ab = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    const __m128i cd = _mm_add_epi16(_mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                     _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(ab, half), 8),
                                      _mm_srli_epi16(_mm_add_epi16(cd, half), 8)));
  }
  for (; x < width; ++x) to[x] = mixedPair(from, taps, x);
}

void mixRowsSse2(const std::uint8_t* upper, std::uint32_t upperTimes, const std::uint8_t* lower,
                 std::uint32_t lowerTimes, std::uint8_t* to, std::size_t bytes) {
  // Sixteen bytes at a time in 16-bit lanes: a weighted sum of two bytes whose weights add up to
  // 256 fits them exactly.
  const __m128i upperWeight = _mm_set1_epi16(static_cast<short>(upperTimes));
  const __m128i lowerWeight = _mm_set1_epi16(static_cast<short>(lowerTimes));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  const auto mix = [&](__m128i a, __m128i b) {
    return _mm_srli_epi16(
        _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(a, upperWeight), _mm_mullo_epi16(b, lowerWeight)), half),
        8);
  };
  std::size_t j = 0;
  for (; j + 16 <= bytes; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + j));
    const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_packus_epi16(low, high));
  }
  mixRowsPlain(upper + j, upperTimes, lower + j, lowerTimes, to + j, bytes - j);
}

void fillSse2(std::uint32_t* to, std::size_t count, std::uint32_t colour) {
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(to + i);
    _mm_storeu_si128(at, four);
    _mm_storeu_si128(at + 1, four);
    _mm_storeu_si128(at + 2, four);
    _mm_storeu_si128(at + 3, four);
  }
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), four);
  fillPlain(to + i, count - i, colour);
}

// Large copies through the library's memcpy are as fast, but counted a byte at a time by the
// instruction counts the program is measured with; this loop is counted as what it does.
void copySse2(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto* at = reinterpret_cast<const __m128i*>(from + i);
    const __m128i a = _mm_loadu_si128(at);
    const __m128i b = _mm_loadu_si128(at + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i) + 1, b);
  }
  copyPlain(to + i, from + i, count - i);
}

bool allOfSse2(const std::uint32_t* row, std::size_t count) {
  const __m128i first = _mm_set1_epi32(static_cast<int>(row[0]));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, first)) != 0xffff) return false;
  }
  for (; i < count; ++i) {
    if (row[i] != row[0]) return false;
  }
  return true;
}
#endif

#if defined(COMPOSITION_AVX2)
// Output pixels x to x + 3 from their source pairs, gathered at once, each times its weights:
// x and x + 2 in the low 128-bit lane, x + 1 and x + 3 in the high one (a lambda would not take
// the function's instructions).
[[gnu::target("avx2")]] inline __m256i fourAcrossAvx2(const std::uint32_t* from, const Taps& taps,
                                                      int x) {
  const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.first.data() + x));
  const __m256i pairs = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(from), at, 4);
  const std::uint16_t* lanes = taps.lanes.data() + 8 * static_cast<std::size_t>(x);
  const __m256i first =
      _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(pairs)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes)));
  const __m256i second =
      _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(pairs, 1)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 16)));
  const __m256i sum =
      _mm256_add_epi16(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

[[gnu::target("avx2")]] void acrossPairsAvx2(const std::uint32_t* from, const Taps& taps,
                                             std::uint32_t* to, int width) {
  // Eight output pixels at a time: the same sums as the SSE2 path, in twice the lanes.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i packed =
        _mm256_packus_epi16(fourAcrossAvx2(from, taps, x), fourAcrossAvx2(from, taps, x + 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                        _mm256_permutevar8x32_epi32(packed, order));
  }
  for (; x < width; ++x) to[x] = mixedPair(from, taps, x);
}

[[gnu::target("avx2")]] inline __m256i mixAvx2(__m256i a, __m256i aTimes, __m256i b,
                                               __m256i bTimes) {
  const __m256i sum =
      _mm256_add_epi16(_mm256_mullo_epi16(a, aTimes), _mm256_mullo_epi16(b, bTimes));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

[[gnu::target("avx2")]] void mixRowsAvx2(const std::uint8_t* upper, std::uint32_t upperTimes,
                                         const std::uint8_t* lower, std::uint32_t lowerTimes,
                                         std::uint8_t* to, std::size_t bytes) {
  const __m256i upperWeight = _mm256_set1_epi16(static_cast<short>(upperTimes));
  const __m256i lowerWeight = _mm256_set1_epi16(static_cast<short>(lowerTimes));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t j = 0;
  // Unpacking and packing within each 128-bit lane undo each other: the bytes keep their order.
  for (; j + 32 <= bytes; j += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + j));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + j));
    const __m256i low = mixAvx2(_mm256_unpacklo_epi8(a, zero), upperWeight,
                                _mm256_unpacklo_epi8(b, zero), lowerWeight);
    const __m256i high = mixAvx2(_mm256_unpackhi_epi8(a, zero), upperWeight,
                                 _mm256_unpackhi_epi8(b, zero), lowerWeight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j), _mm256_packus_epi16(low, high));
  }
  mixRowsSse2(upper + j, upperTimes, lower + j, lowerTimes, to + j, bytes - j);
}

[[gnu::target("avx2")]] void copyAvx2(std::uint32_t* to, const std::uint32_t* from,
                                      std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto* at = reinterpret_cast<const __m256i*>(from + i);
    const __m256i a = _mm256_loadu_si256(at);
    const __m256i b = _mm256_loadu_si256(at + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i) + 1, b);
  }
  copySse2(to + i, from + i, count - i);
}

[[gnu::target("avx2")]] void fillAvx2(std::uint32_t* to, std::size_t count, std::uint32_t colour) {
  const __m256i eight = _mm256_set1_epi32(static_cast<int>(colour));
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    auto* at = reinterpret_cast<__m256i*>(to + i);
    _mm256_storeu_si256(at, eight);
    _mm256_storeu_si256(at + 1, eight);
    _mm256_storeu_si256(at + 2, eight);
    _mm256_storeu_si256(at + 3, eight);
  }
  for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), eight);
  fillPlain(to + i, count - i, colour);
}
#endif

struct Kernels {
  ScalerInstructions instructions;
  void (*acrossPairs)(const std::uint32_t* from, const Taps& taps, std::uint32_t* to, int width);
  void (*mixRows)(const std::uint8_t* upper, std::uint32_t upperTimes, const std::uint8_t* lower,
                  std::uint32_t lowerTimes, std::uint8_t* to, std::size_t bytes);
  void (*fill)(std::uint32_t* to, std::size_t count, std::uint32_t colour);
  void (*copy)(std::uint32_t* to, const std::uint32_t* from, std::size_t count);
  bool (*allOf)(const std::uint32_t* row, std::size_t count);
};

constexpr Kernels kPlain{
    ScalerInstructions::Plain, acrossPairsPlain, mixRowsPlain, fillPlain, copyPlain, allOfPlain};
#if defined(__SSE2__)
constexpr Kernels kSse2{
    ScalerInstructions::Sse2, acrossPairsSse2, mixRowsSse2, fillSse2, copySse2, allOfSse2};
#endif
#if defined(COMPOSITION_AVX2)
constexpr Kernels kAvx2{
    ScalerInstructions::Avx2, acrossPairsAvx2, mixRowsAvx2, fillAvx2, copyAvx2, allOfSse2};
#endif

const Kernels* kernelsFor(ScalerInstructions instructions) {
  switch (instructions) {
    case ScalerInstructions::Plain:
      return &kPlain;
    // Without its instructions, a target builds both of these as none: the same branch twice.
    case ScalerInstructions::Sse2:  // NOLINT(bugprone-branch-clone)
#if defined(__SSE2__)
      return &kSse2;
#else
      return nullptr;
#endif
    case ScalerInstructions::Avx2:
#if defined(COMPOSITION_AVX2)
      return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

const Kernels*& activeKernels() {
  static const Kernels* active = [] {
    for (const auto widest : {ScalerInstructions::Avx2, ScalerInstructions::Sse2}) {
      if (const Kernels* kernels = kernelsFor(widest)) return kernels;
    }
    return &kPlain;
  }();
  return active;
}

// The across-scaled rows, made as the rows down first need them, into a ring that holds as many
// as one row down takes: each output row's source rows follow on from the last one's, so none is
// made twice, and a 4K sky needs two rows of it rather than all 512. A source row of one colour
// is only noted; its pixels are filled in if a row it is mixed with has more colours than one.
// A source row the same as the one above it (most of a pipe's) is copied from that one's.
class AcrossRows {
 public:
  AcrossRows(const Pixels& source, const Taps& across, int rows, const Kernels& kernels)
      : source_(source),
        across_(across),
        kernels_(kernels),
        width_(static_cast<int>(across.first.size())),
        // Left uninitialised (the library of the browser build has no make_unique_for_overwrite).
        pixels_(
            new std::uint32_t[static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows)]),
        slots_(static_cast<std::size_t>(rows)) {
    // The source pixels any output pixel reads.
    begin_ = across.first.front();
    end_ = begin_;
    for (std::size_t x = 0; x < across.first.size(); ++x) {
      begin_ = std::min(begin_, across.first[x]);
      end_ = std::max(end_, across.first[x] + across.count[x]);
    }
  }

  // Whether source row y is one colour across what is read of it, and which.
  bool plain(int y, std::uint32_t& colour) {
    const Slot& slot = made(y);
    colour = slot.colour;
    return slot.plain;
  }

  // Whether source row y reads the same as the one above it.
  bool asAbove(int y) { return made(y).asAbove; }

  const std::uint32_t* pixels(int y) {
    Slot& slot = made(y);
    const auto index = static_cast<std::size_t>(y) % slots_.size();
    if (!slot.filled) {
      kernels_.fill(at(index), static_cast<std::size_t>(width_), slot.colour);
      slot.filled = true;
    }
    return at(index);
  }

  const std::uint8_t* bytes(int y) { return reinterpret_cast<const std::uint8_t*>(pixels(y)); }

 private:
  struct Slot {
    int row = -1;
    bool plain = false;
    bool filled = false;
    bool asAbove = false;
    std::uint32_t colour = 0;
  };

  std::uint32_t* at(std::size_t slot) {
    return pixels_.get() + slot * static_cast<std::size_t>(width_);
  }

  Slot& made(int y) {
    const auto index = static_cast<std::size_t>(y) % slots_.size();
    Slot& slot = slots_[index];
    if (slot.row == y) return slot;
    slot.row = y;
    const std::uint32_t* from = source_.data.data() + static_cast<std::size_t>(y) * source_.width;
    const auto span = static_cast<std::size_t>(end_ - begin_);
    slot.asAbove = y > 0 && std::memcmp(from + begin_, from - source_.width + begin_,
                                        span * sizeof *from) == 0;
    const auto aboveIndex = static_cast<std::size_t>(y - 1) % slots_.size();
    if (slot.asAbove && slots_[aboveIndex].row == y - 1) {
      const Slot& above = slots_[aboveIndex];
      slot.plain = above.plain;
      slot.colour = above.colour;
      slot.filled = above.filled;
      if (slot.filled) kernels_.copy(at(index), at(aboveIndex), static_cast<std::size_t>(width_));
      return slot;
    }
    slot.plain = kernels_.allOf(from + begin_, span);
    slot.filled = !slot.plain;
    slot.colour = from[begin_];
    if (slot.plain) return slot;
    std::uint32_t* to = at(index);
    if (across_.pairs) {
      kernels_.acrossPairs(from, across_, to, width_);
      return slot;
    }
    for (int x = 0; x < width_; ++x) {
      std::uint32_t redBlue = 0x00800080u;  // a half, for rounding
      std::uint32_t alphaGreen = 0x00800080u;
      const std::uint16_t* weight = across_.weights.data() + across_.offset[x];
      const std::uint32_t* pixel = from + across_.first[x];
      for (int k = 0; k < across_.count[x]; ++k) {
        redBlue += (pixel[k] & 0x00ff00ffu) * weight[k];
        alphaGreen += ((pixel[k] >> 8) & 0x00ff00ffu) * weight[k];
      }
      to[x] = ((redBlue >> 8) & 0x00ff00ffu) | (alphaGreen & 0xff00ff00u);
    }
    return slot;
  }

  const Pixels& source_;
  const Taps& across_;
  const Kernels& kernels_;
  int width_;
  int begin_ = 0;
  int end_ = 0;
  std::unique_ptr<std::uint32_t[]> pixels_;  // every pixel written before it is read
  std::vector<Slot> slots_;
};

}  // namespace

bool useScalerInstructions(ScalerInstructions instructions) {
  const Kernels* kernels = kernelsFor(instructions);
  if (kernels == nullptr) return false;
  activeKernels() = kernels;
  return true;
}

ScalerInstructions scalerInstructions() { return activeKernels()->instructions; }

Pixels scaled(const Pixels& source, int width, int height) {
  return scaledPart(source, width, height, {0, 0, width, height});
}

Pixels scaledPart(const Pixels& source, int width, int height, const Rect& part) {
  Pixels result;
  if (part.empty() || source.width <= 0 || source.height <= 0) return result;
  result.width = part.width();
  result.height = part.height();
  result.opaque = source.opaque;
  result.data.resize(static_cast<std::size_t>(part.width()) *
                     static_cast<std::size_t>(part.height()));
  scalePartInto(source, width, height, part, result.data.data(), part.width());
  return result;
}

void scalePartInto(const Pixels& source, int width, int height, const Rect& part,
                   std::uint32_t* into, std::ptrdiff_t stride) {
  if (part.empty() || source.width <= 0 || source.height <= 0) return;
  const Kernels& kernels = *activeKernels();
  const bool lanes = kernels.instructions != ScalerInstructions::Plain;
  const Taps across = tapsFor(source.width, width, part.left, part.right, lanes);
  const Taps down = tapsFor(source.height, height, part.top, part.bottom, false);
  AcrossRows rows(source, across, down.most, kernels);
  // Down: every byte of a row with one weight, which the compiler does many bytes at a time.
  const auto partWidth = static_cast<std::size_t>(part.width());
  const std::size_t rowBytes = partWidth * 4;
  std::vector<std::uint16_t> sums;
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < part.height(); ++y) {
    const std::uint16_t* weight = down.weights.data() + down.offset[y];
    const int first = down.first[y];
    const int count = down.count[y];
    std::uint32_t* const row = into + y * stride;
    auto* const to = reinterpret_cast<std::uint8_t*>(row);
    // Rows that read the same mix into what they read (the weights sum to one).
    bool same = true;
    for (int k = 1; k < count && same; ++k) same = rows.asAbove(first + k);
    if (same) {
      std::uint32_t colour = 0;
      if (rows.plain(first, colour)) {
        kernels.fill(row, partWidth, colour);
      } else {
        kernels.copy(row, rows.pixels(first), partWidth);
      }
      continue;
    }
    // Rows of one colour each mix into one colour: worked out once, by the same sums.
    colours.clear();
    for (int k = 0; k < count; ++k) {
      std::uint32_t colour = 0;
      if (!rows.plain(first + k, colour)) break;
      colours.push_back(colour);
    }
    if (colours.size() == static_cast<std::size_t>(count)) {
      std::uint32_t colour = 0;
      for (int c = 0; c < 32; c += 8) {
        std::uint32_t sum = 128;
        for (int k = 0; k < count; ++k) sum += ((colours[k] >> c) & 0xff) * weight[k];
        colour |= (sum >> 8) << c;
      }
      kernels.fill(row, partWidth, colour);
      continue;
    }
    if (count == 2) {  // every enlargement, in one go
      kernels.mixRows(rows.bytes(first), weight[0], rows.bytes(first + 1), weight[1], to, rowBytes);
      continue;
    }
    sums.resize(rowBytes);
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* from = rows.bytes(first + k);
      const auto times = weight[k];
      if (k == 0) {
        for (std::size_t j = 0; j < rowBytes; ++j)
          sums[j] = static_cast<std::uint16_t>(from[j] * times);
      } else {
        for (std::size_t j = 0; j < rowBytes; ++j) {
          sums[j] = static_cast<std::uint16_t>(sums[j] + from[j] * times);
        }
      }
    }
    for (std::size_t j = 0; j < rowBytes; ++j)
      to[j] = static_cast<std::uint8_t>((sums[j] + 128) >> 8);
  }
}

}  // namespace composition
