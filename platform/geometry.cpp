/*
 * Turns controls' logical rectangles into device pixels and tracks what must be drawn again.
 * deviceRect holds positions near the origin and makes extents non-negative before scaling, then
 * rounds every edge with rounded. Damage keeps its rectangles disjoint: add cuts a new rectangle
 * against each held one with subtract, and join merges the remaining pieces with a neighbour or
 * appends them. inBands rebuilds any set of rectangles as a banded region, one call to spansOf per
 * pair of neighbouring edges.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "controls.h"

namespace geometry {

namespace {

// Anything beyond this is out of sight on any screen, and its device pixels still fit an int at
// every scale the shells accept.
constexpr double kFarAway = 1.0e6;

// NaN becomes 0; anything beyond kFarAway, infinities included, is clamped to plus or minus
// kFarAway.
double heldNear(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kFarAway, kFarAway);
}

// NaN fails value > 0 and counts as zero, like a negative extent; a width of 3e7 is capped at 1e6.
double extent(float value) { return value > 0 ? std::min<double>(value, kFarAway) : 0; }

}  // namespace

int rounded(double value) {
  // As std::lround, without the library call: a tick rounds a few hundred of these.
  auto whole = static_cast<long long>(value);  // towards zero
  // Truncation leaves rest in (-1, 1) with the sign of value: 2.5 gives whole 2 and rest 0.5, so
  // 3; -2.5 gives -2 and rest -0.5, so -3.
  const double rest = value - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return static_cast<int>(whole);
}

Rect deviceRect(float x, float y, float width, float height, double scale) {
  const double left = heldNear(x);
  const double top = heldNear(y);
  // The far edges come from the scaled far position, not from left plus a scaled width: x 1 and
  // width 1 at scale 1.5 give left rounded(1.5) = 2 and right rounded(3.0) = 3.
  return {rounded(left * scale), rounded(top * scale), rounded((left + extent(width)) * scale),
          rounded((top + extent(height)) * scale)};
}

Rect deviceRectOf(const TControl& control, double scale) {
  TPosition at = control.Position;
  // The cast ends the walk at the first parent that is not a TControl, such as a TForm, so the
  // form adds no offset.
  for (const auto* parent = dynamic_cast<const TControl*>(control.Parent()); parent != nullptr;
       parent = dynamic_cast<const TControl*>(parent->Parent())) {
    at.X += parent->Position.X;
    at.Y += parent->Position.Y;
  }
  return deviceRect(at.X, at.Y, control.Width, control.Height, scale);
}

Rect deviceRectOf(const TControl& control, std::span<const TControl* const> parents, double scale) {
  TPosition at = control.Position;
  // Adds only the offsets of the parents given, with no casts.
  for (const TControl* parent : parents) {
    at.X += parent->Position.X;
    at.Y += parent->Position.Y;
  }
  return deviceRect(at.X, at.Y, control.Width, control.Height, scale);
}

Rect fitted(const Rect& bounds, int width, int height) {
  if (width <= 0 || height <= 0 || bounds.empty()) return bounds;
  const double across = static_cast<double>(bounds.width()) / width;
  const double down = static_cast<double>(bounds.height()) / height;
  // The smaller ratio keeps the picture inside: bounds 100 x 50 and a 40 x 40 picture give factor
  // min(2.5, 1.25) = 1.25, size 50 x 50, left 25, so {25, 0, 75, 50}.
  const double factor = std::min(across, down);
  const int fitWidth = std::max(1, rounded(width * factor));
  const int fitHeight = std::max(1, rounded(height * factor));
  const int left = bounds.left + (bounds.width() - fitWidth) / 2;
  const int top = bounds.top + (bounds.height() - fitHeight) / 2;
  return {left, top, left + fitWidth, top + fitHeight};
}

// Near edges are floored and far ones ceiled, so a partly covered unit is kept: device 0..3 at
// scale 2 gives logical 0..2.
Rect logicalCover(const Rect& device, double scale) {
  return {static_cast<int>(std::floor(device.left / scale)),
          static_cast<int>(std::floor(device.top / scale)),
          static_cast<int>(std::ceil(device.right / scale)),
          static_cast<int>(std::ceil(device.bottom / scale))};
}

Rect deviceCover(const Rect& logical, double scale) {
  return {static_cast<int>(std::floor(logical.left * scale)),
          static_cast<int>(std::floor(logical.top * scale)),
          static_cast<int>(std::ceil(logical.right * scale)),
          static_cast<int>(std::ceil(logical.bottom * scale))};
}

void subtract(const Rect& from, const Rect& cut, std::vector<Rect>& out) {
  const Rect common = intersected(from, cut);
  if (common.empty()) {
    out.push_back(from);
    return;
  }
  // The strips above and below span the full width of from, while the left and right ones span
  // only the common rows, so the up to four pieces never overlap.
  if (from.top < common.top) out.push_back({from.left, from.top, from.right, common.top});
  if (common.bottom < from.bottom)
    out.push_back({from.left, common.bottom, from.right, from.bottom});
  if (from.left < common.left) out.push_back({from.left, common.top, common.left, common.bottom});
  if (common.right < from.right)
    out.push_back({common.right, common.top, from.right, common.bottom});
}

void Damage::add(const Rect& rect) {
  if (rect.empty()) return;
  const auto overlaps = [&rect](const Rect& have) { return !intersected(have, rect).empty(); };
  // A rectangle that overlaps none held needs no cutting.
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
    // Every held rectangle cuts every remaining piece; when none is left, the rectangle was
    // already covered and nothing is added.
    if (pieces.empty()) return;
  }
  // These pieces are disjoint from each other and from every held rectangle, as join requires.
  for (const Rect& piece : pieces) join(piece);
}

void Damage::join(const Rect& piece) {
  // A piece that completes a rectangle with one already damaged joins it: a picture's old and
  // new places side by side become one rectangle, composed and put on the screen in one go.
  const auto joins = [&piece](const Rect& have) {
    // Two rectangles with equal top and bottom whose edges meet join, as do two with equal left
    // and right: {0,0,10,5} and {10,0,20,5} become {0,0,20,5}.
    return (have.top == piece.top && have.bottom == piece.bottom &&
            (have.right == piece.left || piece.right == have.left)) ||
           (have.left == piece.left && have.right == piece.right &&
            (have.bottom == piece.top || piece.bottom == have.top));
  };
  // Only the first neighbour found is merged; the grown rectangle is not tried against the others.
  const auto joined = std::find_if(rects_.begin(), rects_.end(), joins);
  if (joined == rects_.end()) {
    rects_.push_back(piece);
  } else {
    *joined = bounding(*joined, piece);
  }
}

bool Damage::place(Rect& shown, const Rect& now) {
  if (shown == now) return false;
  // The old place is added before the new one.
  add(shown);
  add(now);
  shown = now;
  return true;
}

long long Damage::area() const {
  long long total = 0;
  // Summed in long long so large areas do not overflow int; the rectangles are disjoint, so no
  // pixel counts twice.
  for (const Rect& rect : rects_) total += static_cast<long long>(rect.width()) * rect.height();
  return total;
}

namespace {

// The spans of the rectangles that cover all of the rows top to bottom, appended to `bands`,
// sorted, those that overlap or touch merged.
void spansOf(const std::vector<Rect>& rects, int top, int bottom, std::vector<Rect>& bands) {
  const std::size_t first = bands.size();
  for (const Rect& rect : rects) {
    // Only rectangles covering all of top..bottom are taken; inBands passes neighbouring edges, so
    // every rectangle reaching into these rows covers them all.
    if (!rect.empty() && rect.top <= top && bottom <= rect.bottom) {
      bands.push_back({rect.left, top, rect.right, bottom});
    }
  }
  const auto start = bands.begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(start, bands.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
  std::size_t kept = first;
  for (std::size_t k = first; k < bands.size(); ++k) {
    // Spans that merely touch merge too: 0..5 and 5..8 become 0..8.
    if (kept > first && bands[k].left <= bands[kept - 1].right) {
      bands[kept - 1].right = std::max(bands[kept - 1].right, bands[k].right);
    } else {
      bands[kept++] = bands[k];
    }
  }
  // Drops the entries left over after merging.
  bands.resize(kept);
}

}  // namespace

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
  // Each distinct edge once: rectangles over rows 0..10 and 5..20 give row ranges 0..5, 5..10 and
  // 10..20.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::size_t above = 0;  // where the last band's spans start in bands
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i];
    const int bottom = edges[i + 1];
    const std::size_t first = bands.size();
    spansOf(rects, top, bottom, bands);
    const std::size_t kept = bands.size();
    // Rows no rectangle covers add nothing and leave above unchanged; the next band then fails the
    // bottom == top test.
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
      // The new spans are dropped and the band above is extended to this bottom.
      for (std::size_t k = above; k < first; ++k) bands[k].bottom = bottom;
    } else {
      above = first;
    }
  }
}

}  // namespace geometry
