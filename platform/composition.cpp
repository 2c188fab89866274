#include "composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace composition {

namespace {

// Anything beyond this is out of sight on any screen, and its device pixels still fit an int at
// every scale the shells accept.
constexpr double kFarAway = 1.0e6;

double heldNear(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kFarAway, kFarAway);
}

// To the nearest whole number, halves away from zero (as std::lround, without the library call:
// a tick rounds a few hundred of these). Only for values far inside the range of an int.
int rounded(double value) {
  auto whole = static_cast<long long>(value);  // towards zero
  const double rest = value - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return static_cast<int>(whole);
}

// A picture shown larger than this keeps no scaled copy: each repaint scales the part it needs.
// That costs a little more per repaint, and keeping 33 MB for a 4K sky costs far more; 4 MiB is a
// window of the game's own size at display scale 2.
constexpr long long kMaxCopyBytes = 4LL << 20;

const TControl* parentControlOf(const TControl& control) {
  return dynamic_cast<const TControl*>(control.Parent());
}

// Each channel of a premultiplied pixel times alpha / 255, rounded: two channels per multiply.
[[gnu::always_inline]] inline std::uint32_t timesAlpha(std::uint32_t pixel, std::uint32_t alpha) {
  std::uint32_t redBlue = (pixel & 0x00ff00ffu) * alpha + 0x00800080u;
  redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  std::uint32_t alphaGreen = ((pixel >> 8) & 0x00ff00ffu) * alpha + 0x00800080u;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return redBlue | alphaGreen;
}

// Source over destination, premultiplied.
[[gnu::always_inline]] inline void blendRow(std::uint32_t* to, const std::uint32_t* from,
                                            int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pixel = from[i];
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 255) {
      to[i] = pixel;
    } else if (alpha != 0) {
      to[i] = pixel + timesAlpha(to[i], 255 - alpha);
    }
  }
}

// One partly transparent pixel over another, premultiplied.
[[gnu::always_inline]] inline std::uint32_t over(std::uint32_t pixel, std::uint32_t beneath) {
#if defined(__SSE2__)
  // The four channels at once: the same sums as timesAlpha, one channel to each 16-bit lane.
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_cvtsi32_si128(static_cast<int>(pixel));
  const __m128i alpha = _mm_shufflelo_epi16(_mm_unpacklo_epi8(top, zero), 0xff);
  const __m128i times = _mm_xor_si128(alpha, _mm_set1_epi16(255));  // 255 - alpha
  __m128i sum =
      _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(beneath)), zero), times);
  sum = _mm_add_epi16(sum, _mm_set1_epi16(128));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum))) + pixel;
#else
  return pixel + timesAlpha(beneath, 255 - (pixel >> 24));
#endif
}

#if defined(__SSE2__)
// Four partly transparent pixels over four others at once.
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

[[gnu::always_inline]] inline __m128i fourOf(const std::uint32_t* first, std::ptrdiff_t step) {
  const auto at = [&](int i) { return _mm_cvtsi32_si128(static_cast<int>(first[i * step])); };
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(1)), _mm_unpacklo_epi32(at(2), at(3)));
}
#endif

// A run of partly transparent pixels (none clear, none opaque) over a run of others.
[[gnu::always_inline]] inline void blendPartial(std::uint32_t* to, const std::uint32_t* from,
                                                int count) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i beneath = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), overFour(top, beneath));
  }
#endif
  for (; i < count; ++i) to[i] = over(from[i], to[i]);
}

// A strip of opaque pixels copied, `count` a row, one row below another. A strip beside a pipe
// is a few pixels wide: what it takes is chosen once for the strip, and each row is then a load
// and a store or two; a wider one is the library's.
[[gnu::always_inline]] inline void copyStrip(std::uint32_t* to, std::ptrdiff_t toStep,
                                             const std::uint32_t* from, std::ptrdiff_t fromStep,
                                             int count, int rows) {
  if (count <= 0) return;
#if defined(__SSE2__)
  const auto load = [](const std::uint32_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto store = [](std::uint32_t* at, __m128i four) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), four);
  };
  // Copies of four pixels (or two) that overlap where the count is not a multiple of them.
  if (count >= 8 && count <= 12) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = load(from);
      const __m128i b = load(from + 4);
      const __m128i c = load(from + count - 4);
      store(to, a);
      store(to + 4, b);
      store(to + count - 4, c);
    }
    return;
  }
  if (count > 12 && count <= 16) {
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
    return;
  }
  if (count >= 4 && count < 8) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = load(from);
      const __m128i b = load(from + count - 4);
      store(to, a);
      store(to + count - 4, b);
    }
    return;
  }
  if (count == 1) {
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) *to = *from;
    return;
  }
  if (count < 4) {  // two, or three as two that overlap
    for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + count - 2));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), a);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 2), b);
    }
    return;
  }
#endif
  for (int row = 0; row < rows; ++row, to += toStep, from += fromStep) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof *to);
  }
}

#if defined(__SSE2__)
// The same row of opaque pixels, 4 to 64 of them, into each of `rows` rows one below another:
// held in registers for all of them (the cases name each block, so that none is kept in
// memory), where copying a row at a time would load them again for each.
[[gnu::always_inline]] inline void repeatRow(std::uint32_t* to, std::ptrdiff_t step,
                                             const std::uint32_t* row, int count, int rows) {
  const auto load = [row](int at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
  };
  const int blocks = (count - 1) / 4;  // those before the last, which ends at the count
  __m128i block[15] = {};
  switch (blocks) {
    case 15:
      block[14] = load(56);
      [[fallthrough]];
    case 14:
      block[13] = load(52);
      [[fallthrough]];
    case 13:
      block[12] = load(48);
      [[fallthrough]];
    case 12:
      block[11] = load(44);
      [[fallthrough]];
    case 11:
      block[10] = load(40);
      [[fallthrough]];
    case 10:
      block[9] = load(36);
      [[fallthrough]];
    case 9:
      block[8] = load(32);
      [[fallthrough]];
    case 8:
      block[7] = load(28);
      [[fallthrough]];
    case 7:
      block[6] = load(24);
      [[fallthrough]];
    case 6:
      block[5] = load(20);
      [[fallthrough]];
    case 5:
      block[4] = load(16);
      [[fallthrough]];
    case 4:
      block[3] = load(12);
      [[fallthrough]];
    case 3:
      block[2] = load(8);
      [[fallthrough]];
    case 2:
      block[1] = load(4);
      [[fallthrough]];
    case 1:
      block[0] = load(0);
      [[fallthrough]];
    default:
      break;
  }
  const __m128i last = load(count - 4);
  for (int y = 0; y < rows; ++y, to += step) {
    const auto store = [to](int at, __m128i four) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), four);
    };
    switch (blocks) {
      case 15:
        store(56, block[14]);
        [[fallthrough]];
      case 14:
        store(52, block[13]);
        [[fallthrough]];
      case 13:
        store(48, block[12]);
        [[fallthrough]];
      case 12:
        store(44, block[11]);
        [[fallthrough]];
      case 11:
        store(40, block[10]);
        [[fallthrough]];
      case 10:
        store(36, block[9]);
        [[fallthrough]];
      case 9:
        store(32, block[8]);
        [[fallthrough]];
      case 8:
        store(28, block[7]);
        [[fallthrough]];
      case 7:
        store(24, block[6]);
        [[fallthrough]];
      case 6:
        store(20, block[5]);
        [[fallthrough]];
      case 5:
        store(16, block[4]);
        [[fallthrough]];
      case 4:
        store(12, block[3]);
        [[fallthrough]];
      case 3:
        store(8, block[2]);
        [[fallthrough]];
      case 2:
        store(4, block[1]);
        [[fallthrough]];
      case 1:
        store(0, block[0]);
        [[fallthrough]];
      default:
        break;
    }
    store(count - 4, last);
  }
}
#endif

// One partly transparent pixel over each of a column of others, a row below one another.
[[gnu::always_inline]] inline void blendColumnOf(std::uint32_t* to, std::ptrdiff_t step,
                                                 std::uint32_t pixel, int count) {
  int i = 0;
#if defined(__SSE2__)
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
    const __m128i four = _mm_add_epi8(_mm_packus_epi16(times(_mm_unpacklo_epi8(beneath, zero)),
                                                       times(_mm_unpackhi_epi8(beneath, zero))),
                                      top);
    to[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(four));
    to[step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 4)));
    to[2 * step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 8)));
    to[3 * step] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 12)));
  }
#endif
  for (; i < count; ++i, to += step) *to = over(pixel, *to);
}

// A column of partly transparent pixels over another, each a row below the one before.
[[gnu::always_inline]] inline void blendColumn(std::uint32_t* to, std::ptrdiff_t toStep,
                                               const std::uint32_t* from, std::ptrdiff_t fromStep,
                                               int count) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4, to += 4 * toStep, from += 4 * fromStep) {
    const __m128i four = overFour(fourOf(from, fromStep), fourOf(to, toStep));
    to[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(four));
    to[toStep] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 4)));
    to[2 * toStep] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 8)));
    to[3 * toStep] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(four, 12)));
  }
#endif
  for (; i < count; ++i, to += toStep, from += fromStep) *to = over(*from, *to);
}

// What of `from` lies outside `cut`, as up to four rectangles.
void subtract(const Rect& from, const Rect& cut, std::vector<Rect>& out) {
  const Rect common = intersected(from, cut);
  if (common.empty()) {
    out.push_back(from);
    return;
  }
  if (from.top < common.top) out.push_back({from.left, from.top, from.right, common.top});
  if (common.bottom < from.bottom)
    out.push_back({from.left, common.bottom, from.right, from.bottom});
  if (from.left < common.left) out.push_back({from.left, common.top, common.left, common.bottom});
  if (common.right < from.right)
    out.push_back({common.right, common.top, from.right, common.bottom});
}

}  // namespace

void Damage::add(const Rect& rect) {
  if (rect.empty()) return;
  const auto overlaps = [&rect](const Rect& have) { return !intersected(have, rect).empty(); };
  if (std::none_of(rects_.begin(), rects_.end(), overlaps)) {
    join(rect);
    return;
  }
  std::vector<Rect> pieces{rect};
  std::vector<Rect> next;
  for (const Rect& have : rects_) {
    next.clear();
    for (const Rect& piece : pieces) subtract(piece, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  for (const Rect& piece : pieces) join(piece);
}

void Damage::join(const Rect& piece) {
  // A piece that completes a rectangle with one already damaged joins it: a picture's old and
  // new places side by side become one rectangle, composed and put on the screen in one go.
  const auto joins = [&piece](const Rect& have) {
    return (have.top == piece.top && have.bottom == piece.bottom &&
            (have.right == piece.left || piece.right == have.left)) ||
           (have.left == piece.left && have.right == piece.right &&
            (have.bottom == piece.top || piece.bottom == have.top));
  };
  const auto joined = std::find_if(rects_.begin(), rects_.end(), joins);
  if (joined == rects_.end()) {
    rects_.push_back(piece);
  } else {
    *joined = {std::min(joined->left, piece.left), std::min(joined->top, piece.top),
               std::max(joined->right, piece.right), std::max(joined->bottom, piece.bottom)};
  }
}

long long Damage::area() const {
  long long total = 0;
  for (const Rect& rect : rects_) total += static_cast<long long>(rect.width()) * rect.height();
  return total;
}

void inBands(const std::vector<Rect>& rects, std::vector<Rect>& bands) {
  bands.clear();
  std::vector<int> edges;
  edges.reserve(rects.size() * 2);
  for (const Rect& rect : rects) {
    if (rect.empty()) continue;
    edges.push_back(rect.top);
    edges.push_back(rect.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::size_t above = 0;  // where the last band's spans start in bands
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i];
    const int bottom = edges[i + 1];
    // This band's spans, after the others, sorted, then those that overlap or touch merged.
    const std::size_t first = bands.size();
    for (const Rect& rect : rects) {
      if (!rect.empty() && rect.top <= top && bottom <= rect.bottom) {
        bands.push_back({rect.left, top, rect.right, bottom});
      }
    }
    const auto start = bands.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(start, bands.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    std::size_t kept = first;
    for (std::size_t k = first; k < bands.size(); ++k) {
      if (kept > first && bands[k].left <= bands[kept - 1].right) {
        bands[kept - 1].right = std::max(bands[kept - 1].right, bands[k].right);
      } else {
        bands[kept++] = bands[k];
      }
    }
    bands.resize(kept);
    if (kept == first) continue;
    // Right under a band with the same spans: that band grows down instead.
    const bool same =
        above < first && bands[above].bottom == top && first - above == kept - first &&
        std::equal(
            bands.begin() + static_cast<std::ptrdiff_t>(above),
            bands.begin() + static_cast<std::ptrdiff_t>(first),
            bands.begin() + static_cast<std::ptrdiff_t>(first),
            [](const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; });
    if (same) {
      bands.resize(first);
      for (std::size_t k = above; k < first; ++k) bands[k].bottom = bottom;
    } else {
      above = first;
    }
  }
}

Rect deviceRect(float x, float y, float width, float height, double scale) {
  const double left = heldNear(x);
  const double top = heldNear(y);
  const double w = width > 0 ? std::min<double>(width, kFarAway) : 0;
  const double h = height > 0 ? std::min<double>(height, kFarAway) : 0;
  return {rounded(left * scale), rounded(top * scale), rounded((left + w) * scale),
          rounded((top + h) * scale)};
}

PictureLayers::PictureLayers(const TContainer& form, Source source, Scaler scaler)
    : source_(std::move(source)), scaler_(scaler) {
  collect(form);
}

void PictureLayers::collect(const TContainer& container) {
  for (TControl* control : container.Children()) {
    if (const auto* image = dynamic_cast<const TImage*>(control)) {
      Layer layer;
      layer.image = image;
      layer.mode = image->WrapMode;
      for (const TControl* parent = parentControlOf(*image); parent != nullptr;
           parent = parentControlOf(*parent)) {
        layer.parents.push_back(parent);
      }
      layers_.push_back(std::move(layer));
    }
    collect(*control);
  }
}

Rect PictureLayers::placeOf(const Layer& layer, const Rect& bounds) const {
  if (layer.mode == TImageWrapMode::Stretch || layer.source == nullptr ||
      layer.source->width <= 0 || layer.source->height <= 0 || bounds.empty()) {
    return bounds;
  }
  // Fit: the largest rectangle of the picture's proportions inside the bounds, centred.
  const double across = static_cast<double>(bounds.width()) / layer.source->width;
  const double down = static_cast<double>(bounds.height()) / layer.source->height;
  const double factor = std::min(across, down);
  const int width = std::max(1, rounded(layer.source->width * factor));
  const int height = std::max(1, rounded(layer.source->height * factor));
  const int left = bounds.left + (bounds.width() - width) / 2;
  const int top = bounds.top + (bounds.height() - height) / 2;
  return {left, top, left + width, top + height};
}

void PictureLayers::sync(double scale, const Rect& area, Damage& damage) {
  const bool everything = scale != scale_ || area != area_ || incomplete_;
  if (everything) damage.add(area);
  incomplete_ = false;
  scale_ = scale;
  area_ = area;
  // What changed, by the layer it belongs to: added once every layer's new place is known.
  std::vector<std::pair<std::size_t, Rect>>& changed = changed_;
  changed.clear();
  for (std::size_t index = 0; index < layers_.size(); ++index) {
    Layer& layer = layers_[index];
    const TImage& image = *layer.image;
    if (layer.source == nullptr || everything || image.Bitmap != layer.bitmap ||
        image.WrapMode != layer.mode) {
      const Pixels* source = &source_(image.Bitmap, scale);
      if (source != layer.source) forget(layer);
      layer.source = source;
      layer.bitmap = image.Bitmap;
      layer.mode = image.WrapMode;
      changed.emplace_back(index, intersected(layer.rect, layer.clip));
    }
    // Its position offset by its parents', and clipped to each of them, innermost first.
    TPosition at = image.Position;
    for (const TControl* parent : layer.parents) {
      at.X += parent->Position.X;
      at.Y += parent->Position.Y;
    }
    Rect clip = area;
    for (std::size_t i = 0; i < layer.parents.size(); ++i) {
      TPosition corner{0, 0};
      for (std::size_t j = i; j < layer.parents.size(); ++j) {
        corner.X += layer.parents[j]->Position.X;
        corner.Y += layer.parents[j]->Position.Y;
      }
      const TControl& parent = *layer.parents[i];
      clip = intersected(clip, deviceRect(corner.X, corner.Y, parent.Width, parent.Height, scale));
    }
    const Rect rect = placeOf(layer, deviceRect(at.X, at.Y, image.Width, image.Height, scale));
    if (rect != layer.rect || clip != layer.clip) {
      const Rect was = intersected(layer.rect, layer.clip);
      const Rect is = intersected(rect, clip);
      // A step along one axis that leaves no gap: both places are one rectangle.
      const bool across = was.top == is.top && was.bottom == is.bottom && was.left <= is.right &&
                          is.left <= was.right;
      const bool down = was.left == is.left && was.right == is.right && was.top <= is.bottom &&
                        is.top <= was.bottom;
      if (!was.empty() && !is.empty() && (across || down)) {
        changed.emplace_back(index,
                             Rect{std::min(was.left, is.left), std::min(was.top, is.top),
                                  std::max(was.right, is.right), std::max(was.bottom, is.bottom)});
      } else {
        changed.emplace_back(index, was);
        changed.emplace_back(index, is);
      }
      if (rect.width() != layer.rect.width() || rect.height() != layer.rect.height()) {
        forget(layer);
      }
      layer.rect = rect;
      layer.clip = clip;
    }
  }
  // Where an opaque picture is drawn over a change, the frame shows that picture as before (or,
  // when it changed too, its own change covers it): a pipe's end under the ground bar damages
  // nothing.
  std::vector<Rect>& pieces = pieces_;
  std::vector<Rect>& next = next_;
  for (const auto& [index, rect] : changed) {
    pieces.assign(1, rect);
    for (std::size_t above = index + 1; above < layers_.size() && !pieces.empty(); ++above) {
      const Layer& over = layers_[above];
      if (over.source == nullptr || !over.source->opaque) continue;
      const Rect cover = intersected(over.rect, over.clip);
      if (cover.empty()) continue;
      next.clear();
      for (const Rect& piece : pieces) subtract(piece, cover, next);
      pieces.swap(next);
    }
    for (const Rect& piece : pieces) damage.add(piece);
  }
}

bool PictureLayers::drawnInParts(const Layer& layer) {
  return layer.source != nullptr &&
         (layer.source->width != layer.rect.width() ||
          layer.source->height != layer.rect.height()) &&
         static_cast<long long>(layer.rect.width()) * layer.rect.height() * 4 > kMaxCopyBytes;
}

void PictureLayers::forget(Layer& layer) {
  layer.ready = {};
  layer.runs.clear();
  layer.bands.clear();
}

void PictureLayers::findRuns(Layer& layer, const Pixels& pixels) {
  layer.runs.clear();
  layer.bands.clear();
  for (int y = 0; y < pixels.height; ++y) {
    const std::size_t first = layer.runs.size();
    const std::uint32_t* row = pixels.data.data() + static_cast<std::size_t>(y) * pixels.width;
    for (int x = 0; x < pixels.width;) {
      const std::uint32_t alpha = row[x] >> 24;
      int end = x + 1;
      if (alpha == 255) {
        while (end < pixels.width && row[end] >> 24 == 255) ++end;
        layer.runs.push_back({x, end, true});
      } else if (alpha != 0) {
        while (end < pixels.width && row[end] >> 24 != 255 && row[end] >> 24 != 0) ++end;
        layer.runs.push_back({x, end, false});
      } else {
        while (end < pixels.width && row[end] >> 24 == 0) ++end;
      }
      x = end;
    }
    // The same runs as the row above: that row's band grows by this one. But rows all alike (a
    // pipe's body) make a band of their own, drawn as such: a row unlike those ends it, and a
    // row like the one above, in a band of rows unlike, starts one with it.
    int top = y;
    if (!layer.bands.empty()) {
      Layer::Band& above = layer.bands.back();
      const auto same = [&layer](const Layer::Run& a, const Layer::Run& b) {
        return a.begin == b.begin && a.end == b.end && a.opaque == b.opaque;
      };
      const auto aboveRuns = layer.runs.begin() + static_cast<std::ptrdiff_t>(above.firstRun);
      const auto rowRuns = layer.runs.begin() + static_cast<std::ptrdiff_t>(first);
      if (above.endRun - above.firstRun == layer.runs.size() - first &&
          std::equal(rowRuns, layer.runs.end(), aboveRuns, same)) {
        const bool alike = std::equal(row, row + pixels.width, row - pixels.width);
        if (alike ? above.uniform : !above.uniform || above.bottom - above.top == 1) {
          layer.runs.resize(first);
          above.bottom = y + 1;
          above.uniform = above.uniform && alike;
          continue;
        }
        if (alike) {  // a band of two rows or more, unlike: its last row goes to the new one
          above.bottom = y - 1;
          top = y - 1;
        }
      }
    }
    int coverLeft = 0;
    int coverRight = 0;
    for (std::size_t r = first; r < layer.runs.size(); ++r) {
      const Layer::Run& run = layer.runs[r];
      if (run.opaque && run.end - run.begin > coverRight - coverLeft) {
        coverLeft = run.begin;
        coverRight = run.end;
      }
    }
    layer.bands.push_back({top, y + 1, first, layer.runs.size(), true, coverLeft, coverRight});
  }
}

const Pixels* PictureLayers::readyFor(Layer& layer) {
  if (layer.source == nullptr || layer.rect.empty()) return nullptr;
  const Pixels* pixels = &layer.ready;
  if (layer.source->width == layer.rect.width() && layer.source->height == layer.rect.height()) {
    pixels = layer.source;
  } else if (drawnInParts(layer)) {
    return nullptr;
  } else if (layer.ready.width != layer.rect.width() || layer.ready.height != layer.rect.height()) {
    forget(layer);  // the old copy goes before the new one is made
    try {
      layer.ready = scaler_(*layer.source, layer.rect.width(), layer.rect.height());
    } catch (const std::bad_alloc&) {
      incomplete_ = true;
      return nullptr;
    }
  }
  if (!pixels->opaque && layer.bands.empty()) {
    try {
      findRuns(layer, *pixels);
    } catch (const std::bad_alloc&) {
      forget(layer);
      incomplete_ = true;
      return nullptr;
    }
  }
  return pixels;
}

void PictureLayers::composeAt(const Surface& surface, int left, int top, const Damage& damage,
                              std::uint32_t background) {
  const Rect bounds{left, top, left + surface.width, top + surface.height};
  // Where a pixel of the area is in the surface.
  const auto pixelAt = [&](int x, int y) {
    return surface.pixels + static_cast<std::ptrdiff_t>(y - top) * surface.stride + (x - left);
  };
  for (const Rect& damaged : damage.rects()) {
    const Rect part = intersected(damaged, bounds);
    if (part.empty()) continue;
    // Nothing beneath an opaque picture that covers the whole part needs composing.
    std::size_t first = 0;
    bool covered = false;
    for (std::size_t i = layers_.size(); i-- > 0;) {
      const Layer& layer = layers_[i];
      if (layer.source == nullptr || !layer.source->opaque) continue;
      if (intersected(intersected(layer.rect, layer.clip), part) == part) {
        first = i;
        covered = true;
        break;
      }
    }
    if (!covered) {
      // The background only where no opaque picture will be drawn: a whole window's sky and
      // ground bar leave none of it to fill.
      std::vector<Rect>& pieces = pieces_;
      std::vector<Rect>& next = next_;
      pieces.assign(1, part);
      for (const Layer& layer : layers_) {
        if (layer.source == nullptr || !layer.source->opaque || pieces.empty()) continue;
        const Rect cover = intersected(intersected(layer.rect, layer.clip), part);
        if (cover.empty()) continue;
        next.clear();
        for (const Rect& piece : pieces) subtract(piece, cover, next);
        pieces.swap(next);
      }
      for (const Rect& piece : pieces) {
        for (int y = piece.top; y < piece.bottom; ++y) {
          std::fill(pixelAt(piece.left, y), pixelAt(piece.right, y), background);
        }
      }
    }
    // The topmost picture in the part, when it lets something through (a pipe, the bird): what
    // its opaque runs will cover, the opaque pictures beneath it need not draw first.
    std::size_t over = layers_.size();
    Rect overShown;
    for (std::size_t i = layers_.size(); i-- > first + 1;) {
      Layer& layer = layers_[i];
      const Rect shown = intersected(intersected(layer.rect, layer.clip), part);
      if (layer.source == nullptr || shown.empty()) continue;
      const Pixels* pixels = layer.source->opaque ? nullptr : readyFor(layer);
      if (pixels != nullptr && !pixels->opaque) {
        over = i;
        overShown = shown;
      }
      break;
    }
    for (std::size_t i = first; i < layers_.size(); ++i) {
      Layer& layer = layers_[i];
      const Rect shown = intersected(intersected(layer.rect, layer.clip), part);
      if (shown.empty()) continue;
      const Pixels* pixels = readyFor(layer);
      if (pixels != nullptr && pixels->opaque && i < over && over < layers_.size()) {
        composeRowsUnder(layer, *pixels, shown, layers_[over], overShown,
                         pixelAt(shown.left, shown.top), surface.stride);
        continue;
      }
      if (pixels == nullptr) {
        if (!drawnInParts(layer)) continue;
        const Rect inside{shown.left - layer.rect.left, shown.top - layer.rect.top,
                          shown.right - layer.rect.left, shown.bottom - layer.rect.top};
        if (layer.source->opaque) {  // straight into the frame
          try {
            scalePartInto(*layer.source, layer.rect.width(), layer.rect.height(), inside,
                          pixelAt(shown.left, shown.top), surface.stride);
          } catch (const std::bad_alloc&) {
            incomplete_ = true;
          }
          continue;
        }
        Pixels piece;
        try {
          piece = scaledPart(*layer.source, layer.rect.width(), layer.rect.height(), inside);
        } catch (const std::bad_alloc&) {
          incomplete_ = true;
          continue;
        }
        for (int y = shown.top; y < shown.bottom; ++y) {
          const std::uint32_t* from =
              piece.data.data() + static_cast<std::ptrdiff_t>(y - shown.top) * piece.width;
          if (piece.opaque) {
            std::memcpy(pixelAt(shown.left, y), from, static_cast<std::size_t>(piece.width) * 4);
          } else {
            blendRow(pixelAt(shown.left, y), from, piece.width);
          }
        }
        continue;
      }
      composeRows(layer, *pixels, shown, pixelAt(shown.left, shown.top), surface.stride);
    }
  }
}

void PictureLayers::composeRowsUnder(const Layer& layer, const Pixels& pixels, const Rect& shown,
                                     const Layer& over, const Rect& overShown, std::uint32_t* to,
                                     std::ptrdiff_t stride) {
  const std::uint32_t* const from =
      pixels.data.data() + static_cast<std::ptrdiff_t>(shown.top - layer.rect.top) * pixels.width +
      (shown.left - layer.rect.left);
  // Rows [begin, end) of the part but for the columns [hideLeft, hideRight), frame coordinates.
  const auto rows = [&](int begin, int end, int hideLeft, int hideRight) {
    if (begin >= end) return;
    hideLeft = std::clamp(hideLeft, shown.left, shown.right);
    hideRight = std::clamp(hideRight, hideLeft, shown.right);
    std::uint32_t* const into = to + static_cast<std::ptrdiff_t>(begin - shown.top) * stride;
    const std::uint32_t* const out =
        from + static_cast<std::ptrdiff_t>(begin - shown.top) * pixels.width;
    const int skip = hideRight - shown.left;
    copyStrip(into, stride, out, pixels.width, hideLeft - shown.left, end - begin);
    copyStrip(into + skip, stride, out + skip, pixels.width, shown.right - hideRight, end - begin);
  };
  const int top = std::clamp(overShown.top, shown.top, shown.bottom);
  const int bottom = std::clamp(overShown.bottom, top, shown.bottom);
  rows(shown.top, top, shown.right, shown.right);
  // The bands of the picture above, in frame rows.
  const int shift = over.rect.top;
  const auto firstBand =
      std::partition_point(over.bands.begin(), over.bands.end(),
                           [&](const Layer::Band& band) { return band.bottom + shift <= top; });
  int done = top;
  for (auto band = firstBand; band != over.bands.end() && band->top + shift < bottom; ++band) {
    const int end = std::min(band->bottom + shift, bottom);
    if (band->coverLeft < band->coverRight) {
      rows(done, end, std::max(over.rect.left + band->coverLeft, overShown.left),
           std::min(over.rect.left + band->coverRight, overShown.right));
    } else {
      rows(done, end, shown.right, shown.right);
    }
    done = end;
  }
  rows(done, shown.bottom, shown.right, shown.right);
}

void PictureLayers::composeRows(const Layer& layer, const Pixels& pixels, const Rect& shown,
                                std::uint32_t* to, std::ptrdiff_t stride) {
  const std::uint32_t* from =
      pixels.data.data() + static_cast<std::ptrdiff_t>(shown.top - layer.rect.top) * pixels.width +
      (shown.left - layer.rect.left);
  if (pixels.opaque) {
    copyStrip(to, stride, from, pixels.width, shown.width(), shown.height());
    return;
  }
  // A run's pixels, counted from the shown part's left edge; a band's rows, from the picture's top.
  const int shift = layer.rect.left - shown.left;
  const int width = shown.width();
  const int top = shown.top - layer.rect.top;
  const int bottom = shown.bottom - layer.rect.top;
  const auto firstBand =
      std::partition_point(layer.bands.begin(), layer.bands.end(),
                           [top](const Layer::Band& band) { return band.bottom <= top; });
  for (auto band = firstBand; band != layer.bands.end() && band->top < bottom; ++band) {
    const int from_row = std::max(band->top, top);
    const int rows = std::min(band->bottom, bottom) - from_row;
    std::uint32_t* const into = to + static_cast<std::ptrdiff_t>(from_row - top) * stride;
    const std::uint32_t* const out =
        from + static_cast<std::ptrdiff_t>(from_row - top) * pixels.width;
    for (std::size_t r = band->firstRun; r < band->endRun; ++r) {
      const Layer::Run& run = layer.runs[r];
      const int begin = std::max(run.begin + shift, 0);
      const int end = std::min(run.end + shift, width);
      if (begin >= end) continue;
      const auto count = static_cast<std::size_t>(end - begin);
      std::uint32_t* at = into + begin;
      const std::uint32_t* pixel = out + begin;
#if defined(__SSE2__)
      if (run.opaque && band->uniform && count >= 4 && count <= 64) {  // a pipe's body
        repeatRow(at, stride, pixel, static_cast<int>(count), rows);
        continue;
      }
#endif
      if (run.opaque) {
        copyStrip(at, stride, pixel, pixels.width, static_cast<int>(count), rows);
      } else if (count == 1 && band->uniform) {  // a pipe's edge, the same all the way down
        blendColumnOf(at, stride, *pixel, rows);
      } else if (count == 1) {  // an edge a pixel wide, as a scaled picture's often is
        blendColumn(at, stride, pixel, pixels.width, rows);
      } else {
        for (int row = 0; row < rows; ++row, at += stride, pixel += pixels.width) {
          blendPartial(at, pixel, end - begin);
        }
      }
    }
  }
}

Rect PictureLayers::shownRect(const TImage& image) const {
  for (const Layer& layer : layers_) {
    if (layer.image == &image) return intersected(layer.rect, layer.clip);
  }
  return {};
}

Rect PictureLayers::placedRect(const TImage& image) const {
  for (const Layer& layer : layers_) {
    if (layer.image == &image) return layer.rect;
  }
  return {};
}

std::size_t PictureLayers::readyBytes() const {
  std::size_t total = 0;
  for (const Layer& layer : layers_) total += layer.ready.data.size() * sizeof(std::uint32_t);
  return total;
}

}  // namespace composition
