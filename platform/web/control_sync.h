#pragma once
// Web: what every view of a control shares: its rectangle in the canvas's device pixels at the
// page's devicePixelRatio, and the damage its changes leave. Plain C++, no browser: the shell's
// arithmetic is tested under node like the model.

#include <vector>

class TControl;

namespace shell {

// A rectangle of device pixels, right and bottom exclusive.
struct DeviceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool empty() const { return right <= left || bottom <= top; }
  bool intersects(const DeviceRect& other) const;
  DeviceRect united(const DeviceRect& other) const;
  DeviceRect intersected(const DeviceRect& other) const;
  bool operator==(const DeviceRect&) const = default;
};

// The device pixels a control covers in the form's area: its logical rectangle, offset by its
// parents', times scale (the devicePixelRatio), each edge rounded on its own so that neighbours
// meet without a gap or an overlap. Positions far outside any screen are held at a distance (a
// bird sinking for hours); a negative extent (a pipe squeezed by a tiny playfield) covers nothing.
DeviceRect deviceRectOf(const TControl& control, double scale);

// What must be drawn again: a few rectangles, overlapping ones merged, or everything.
class Damage {
 public:
  void add(const DeviceRect& rect);
  void addAll() { all_ = true; }
  bool all() const { return all_; }
  bool empty() const { return !all_ && rects_.empty(); }
  const std::vector<DeviceRect>& rects() const { return rects_; }
  void clear();

 private:
  bool all_ = false;
  std::vector<DeviceRect> rects_;
};

// What a view needs to bring itself up to date.
struct SyncContext {
  double scale;
  Damage& damage;
};

// Takes a control's new device rectangle: when it moved or changed size, both the old and the
// new one are damaged. Returns whether it changed.
bool placeAt(DeviceRect& shown, const DeviceRect& now, Damage& damage);

}  // namespace shell
