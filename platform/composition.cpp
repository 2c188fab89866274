// The layer compositor (composition.h): where each picture goes, what a change damages, and the
// damaged rectangles composed in drawing order with the kernels of composition_kernels.h.

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "composition.h"
#include "composition_kernels.h"

namespace composition {

using geometry::Damage;
using geometry::intersected;
using geometry::Rect;

namespace {

// A picture shown larger than this keeps no scaled copy: each repaint scales the part it needs.
// That costs a little more per repaint, and keeping 33 MB for a 4K sky costs far more; 4 MiB is a
// window of the game's own size at display scale 2.
constexpr long long kMaxCopyBytes = 4LL << 20;

const TControl* parentControlOf(const TControl& control) {
  return dynamic_cast<const TControl*>(control.Parent());
}

}  // namespace

// A surface that holds part of the area, its first pixel at (left, top), by the area's pixels.
struct PictureLayers::Target {
  const Surface& surface;
  int left;
  int top;

  std::uint32_t* at(int x, int y) const {
    return surface.pixels + static_cast<std::ptrdiff_t>(y - top) * surface.stride + (x - left);
  }
};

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
  if (layer.mode == TImageWrapMode::Stretch || layer.source == nullptr) return bounds;
  return geometry::fitted(bounds, layer.source->width, layer.source->height);
}

void PictureLayers::sync(double scale, const Rect& area, Damage& damage) {
  const bool everything = scale != scale_ || area != area_ || incomplete_;
  if (everything) damage.add(area);
  incomplete_ = false;
  scale_ = scale;
  area_ = area;
  // What changed, by the layer it belongs to: added once every layer's new place is known.
  changed_.clear();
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
      changed_.emplace_back(index, intersected(layer.rect, layer.clip));
    }
    place(index, scale, area);
  }
  damageChanged(damage);
}

void PictureLayers::place(std::size_t index, double scale, const Rect& area) {
  Layer& layer = layers_[index];
  // Clipped to each of its parents, innermost first.
  const std::span<const TControl* const> parents(layer.parents);
  Rect clip = area;
  for (std::size_t i = 0; i < parents.size(); ++i) {
    clip = intersected(clip, geometry::deviceRectOf(*parents[i], parents.subspan(i + 1), scale));
  }
  const Rect rect = placeOf(layer, geometry::deviceRectOf(*layer.image, parents, scale));
  if (rect == layer.rect && clip == layer.clip) return;
  const Rect was = intersected(layer.rect, layer.clip);
  const Rect is = intersected(rect, clip);
  // A step along one axis that leaves no gap: both places are one rectangle.
  const bool across =
      was.top == is.top && was.bottom == is.bottom && was.left <= is.right && is.left <= was.right;
  const bool down =
      was.left == is.left && was.right == is.right && was.top <= is.bottom && is.top <= was.bottom;
  if (!was.empty() && !is.empty() && (across || down)) {
    changed_.emplace_back(index, geometry::bounding(was, is));
  } else {
    changed_.emplace_back(index, was);
    changed_.emplace_back(index, is);
  }
  if (rect.width() != layer.rect.width() || rect.height() != layer.rect.height()) forget(layer);
  layer.rect = rect;
  layer.clip = clip;
}

void PictureLayers::damageChanged(Damage& damage) {
  // Where an opaque picture is drawn over a change, the frame shows that picture as before (or,
  // when it changed too, its own change covers it): a pipe's end under the ground bar damages
  // nothing.
  for (const auto& [index, rect] : changed_) {
    pieces_.assign(1, rect);
    for (std::size_t above = index + 1; above < layers_.size() && !pieces_.empty(); ++above) {
      const Layer& cover = layers_[above];
      if (cover.source == nullptr || !cover.source->opaque) continue;
      const Rect covered = intersected(cover.rect, cover.clip);
      if (covered.empty()) continue;
      next_.clear();
      for (const Rect& piece : pieces_) geometry::subtract(piece, covered, next_);
      pieces_.swap(next_);
    }
    for (const Rect& piece : pieces_) damage.add(piece);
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
      const auto same = [](const Layer::Run& a, const Layer::Run& b) {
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
  const Target target{surface, left, top};
  const Rect bounds{left, top, left + surface.width, top + surface.height};
  for (const Rect& damaged : damage.rects()) {
    const Rect part = intersected(damaged, bounds);
    if (part.empty()) continue;
    // Nothing beneath an opaque picture that covers the whole part needs composing.
    const std::size_t first = firstShown(part);
    if (first == layers_.size()) fillBackground(part, target, background);
    const std::size_t begin = first == layers_.size() ? 0 : first;
    // The topmost picture in the part, when it lets something through (a pipe, the bird): what
    // its opaque runs will cover, the opaque pictures beneath it need not draw first.
    Rect uppermostShown;
    const std::size_t uppermost = topLettingThrough(begin, part, uppermostShown);
    for (std::size_t i = begin; i < layers_.size(); ++i) {
      Layer& layer = layers_[i];
      const Rect shown = intersected(intersected(layer.rect, layer.clip), part);
      if (shown.empty()) continue;
      const Pixels* pixels = readyFor(layer);
      if (pixels == nullptr) {
        if (drawnInParts(layer)) composeScaledPart(layer, shown, target);
      } else if (pixels->opaque && i < uppermost && uppermost < layers_.size()) {
        composeRowsUnder(layer, *pixels, shown, layers_[uppermost], uppermostShown,
                         target.at(shown.left, shown.top), surface.stride);
      } else {
        composeRows(layer, *pixels, shown, target.at(shown.left, shown.top), surface.stride);
      }
    }
  }
}

std::size_t PictureLayers::firstShown(const Rect& part) const {
  for (std::size_t i = layers_.size(); i-- > 0;) {
    const Layer& layer = layers_[i];
    if (layer.source == nullptr || !layer.source->opaque) continue;
    if (intersected(intersected(layer.rect, layer.clip), part) == part) return i;
  }
  return layers_.size();
}

void PictureLayers::fillBackground(const Rect& part, const Target& target,
                                   std::uint32_t background) {
  // The background only where no opaque picture will be drawn: a whole window's sky and ground
  // bar leave none of it to fill.
  pieces_.assign(1, part);
  for (const Layer& layer : layers_) {
    if (layer.source == nullptr || !layer.source->opaque || pieces_.empty()) continue;
    const Rect cover = intersected(intersected(layer.rect, layer.clip), part);
    if (cover.empty()) continue;
    next_.clear();
    for (const Rect& piece : pieces_) geometry::subtract(piece, cover, next_);
    pieces_.swap(next_);
  }
  for (const Rect& piece : pieces_) {
    for (int y = piece.top; y < piece.bottom; ++y) {
      std::fill(target.at(piece.left, y), target.at(piece.right, y), background);
    }
  }
}

std::size_t PictureLayers::topLettingThrough(std::size_t first, const Rect& part, Rect& shown) {
  for (std::size_t i = layers_.size(); i-- > first + 1;) {
    Layer& layer = layers_[i];
    const Rect where = intersected(intersected(layer.rect, layer.clip), part);
    if (layer.source == nullptr || where.empty()) continue;
    const Pixels* pixels = layer.source->opaque ? nullptr : readyFor(layer);
    if (pixels == nullptr || pixels->opaque) return layers_.size();
    shown = where;
    return i;
  }
  return layers_.size();
}

void PictureLayers::composeScaledPart(Layer& layer, const Rect& shown, const Target& target) {
  const Rect inside{shown.left - layer.rect.left, shown.top - layer.rect.top,
                    shown.right - layer.rect.left, shown.bottom - layer.rect.top};
  if (layer.source->opaque) {  // straight into the frame
    try {
      scalePartInto(*layer.source, layer.rect.width(), layer.rect.height(), inside,
                    target.at(shown.left, shown.top), target.surface.stride);
    } catch (const std::bad_alloc&) {
      incomplete_ = true;
    }
    return;
  }
  Pixels piece;
  try {
    piece = scaledPart(*layer.source, layer.rect.width(), layer.rect.height(), inside);
  } catch (const std::bad_alloc&) {
    incomplete_ = true;
    return;
  }
  for (int y = shown.top; y < shown.bottom; ++y) {
    kernels::blendRow(target.at(shown.left, y),
                      piece.data.data() + static_cast<std::ptrdiff_t>(y - shown.top) * piece.width,
                      piece.width);
  }
}

void PictureLayers::composeRowsUnder(const Layer& layer, const Pixels& pixels, const Rect& shown,
                                     const Layer& above, const Rect& aboveShown, std::uint32_t* to,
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
    kernels::copyStrip(into, stride, out, pixels.width, hideLeft - shown.left, end - begin);
    kernels::copyStrip(into + skip, stride, out + skip, pixels.width, shown.right - hideRight,
                       end - begin);
  };
  const int top = std::clamp(aboveShown.top, shown.top, shown.bottom);
  const int bottom = std::clamp(aboveShown.bottom, top, shown.bottom);
  rows(shown.top, top, shown.right, shown.right);
  // The bands of the picture above, in frame rows.
  const int shift = above.rect.top;
  const auto firstBand =
      std::partition_point(above.bands.begin(), above.bands.end(),
                           [&](const Layer::Band& band) { return band.bottom + shift <= top; });
  int done = top;
  for (auto band = firstBand; band != above.bands.end() && band->top + shift < bottom; ++band) {
    const int end = std::min(band->bottom + shift, bottom);
    if (band->coverLeft < band->coverRight) {
      rows(done, end, std::max(above.rect.left + band->coverLeft, aboveShown.left),
           std::min(above.rect.left + band->coverRight, aboveShown.right));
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
    kernels::copyStrip(to, stride, from, pixels.width, shown.width(), shown.height());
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
    const int firstRow = std::max(band->top, top);
    const int rows = std::min(band->bottom, bottom) - firstRow;
    std::uint32_t* const into = to + static_cast<std::ptrdiff_t>(firstRow - top) * stride;
    const std::uint32_t* const out =
        from + static_cast<std::ptrdiff_t>(firstRow - top) * pixels.width;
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
        kernels::repeatRow(at, stride, pixel, static_cast<int>(count), rows);
        continue;
      }
#endif
      if (run.opaque) {
        kernels::copyStrip(at, stride, pixel, pixels.width, static_cast<int>(count), rows);
      } else if (count == 1 && band->uniform) {  // a pipe's edge, the same all the way down
        kernels::blendColumnOf(at, stride, *pixel, rows);
      } else if (count == 1) {  // an edge a pixel wide, as a scaled picture's often is
        kernels::blendColumn(at, stride, pixel, pixels.width, rows);
      } else {
        for (int row = 0; row < rows; ++row, at += stride, pixel += pixels.width) {
          kernels::blendPartial(at, pixel, end - begin);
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
