#pragma once
// Where things are in device pixels, the same for every shell (Qt, Win32 and the browser): the
// rectangle of pixels, the one rule that turns logical units into device pixels, where a control
// stands at a scale, and the damage a change leaves (what must be drawn again). Plain C++ with no
// window system, so that every target builds it and the model's tests check it on each.

#include <span>
#include <vector>

class TControl;

namespace geometry {

// A rectangle of device pixels, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect intersected(const Rect& a, const Rect& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The smallest rectangle that holds both (both not empty).
inline Rect bounding(const Rect& a, const Rect& b) {
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The one rounding rule from logical units to device pixels and back: to the nearest whole
// number, halves away from zero. Each edge is rounded on its own, so neighbours that meet in
// logical units meet in device pixels, with no gap and no overlap. Halves away from zero, first,
// because a control moved by a whole number of device pixels then keeps its size (on either side
// of zero), which ties to even (the model's Round) would not: at a scale of 1.5 a control one
// unit wide is one pixel wide at x = 1 and at x = 3 alike, where ties to even makes it one and
// then two. And because it is what the window systems' own conversions do (Windows' MulDiv for a
// size at a DPI, std::lround, Qt's qRound for the positive positions it lays out): an edge worked
// out here lands where theirs does. Only for values far inside the range of an int.
int rounded(double value);

// The device pixels a logical rectangle covers at a scale (device pixels per logical unit), each
// edge rounded on its own. Positions far outside any screen are held at a distance (a bird
// sinking for hours), so that every edge still fits an int at every scale the shells accept; a
// negative or NaN extent (a pipe squeezed by a tiny playfield) covers nothing.
Rect deviceRect(float x, float y, float width, float height, double scale);
// The same for a control: its rectangle offset by its parents', in its form's area.
Rect deviceRectOf(const TControl& control, double scale);
// The same for a control whose parents are known, innermost first (looking them up costs more than
// the rest: a compositor that places every picture at every tick keeps them).
Rect deviceRectOf(const TControl& control, std::span<const TControl* const> parents, double scale);

// A picture of width x height fitted into bounds: the largest rectangle of its proportions inside
// them, centred, its size rounded by the rule above (at least a pixel each way). Bounds that are
// empty, or a picture of no size, give the bounds.
Rect fitted(const Rect& bounds, int width, int height);

// The smallest rectangle of whole logical units that holds a device one, and the smallest of
// device pixels that holds a logical one: what must be repainted so that nothing is left out.
Rect logicalCover(const Rect& device, double scale);
Rect deviceCover(const Rect& logical, double scale);

// What of `from` lies outside `cut`, as up to four rectangles, added to `out`.
void subtract(const Rect& from, const Rect& cut, std::vector<Rect>& out);

// What must be drawn again: disjoint rectangles, in the order first damaged. Adding one that
// overlaps keeps only the part not yet covered, so that nothing is drawn or put on the screen
// twice, and a piece that completes a rectangle with one already there (the same top and bottom
// side by side, or the same left and right one above the other) joins it.
class Damage {
 public:
  void add(const Rect& rect);
  // The same for a rectangle known to overlap none of those added (a region's): nothing to cut.
  void addApart(const Rect& rect) {
    if (!rect.empty()) join(rect);
  }
  // Takes a control's new place: when it moved or changed size, both the old and the new one
  // are damaged. Returns whether it changed.
  bool place(Rect& shown, const Rect& now);
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  // How many pixels the rectangles cover.
  long long area() const;

 private:
  void join(const Rect& piece);  // one that overlaps none of the rectangles

  std::vector<Rect> rects_;
};

// The area some rectangles cover, as a window system keeps a region: bands top to bottom, each
// a run of rows split into spans left to right that neither overlap nor touch, every span of a
// band as high as the band, and no band with the same spans as the one right above it.
// Into `bands`, whatever it held; it keeps its capacity from one call to the next.
void inBands(const std::vector<Rect>& rects, std::vector<Rect>& bands);

}  // namespace geometry
