#include "control_sync.h"

#include <algorithm>
#include <cmath>

#include "../controls.h"

namespace shell {

namespace {

// The canvas takes ints, and anything beyond this is out of sight on any screen anyway.
constexpr double kFarAway = 1.0e6;

double held(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kFarAway, kFarAway);
}

int edge(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

}  // namespace

bool DeviceRect::intersects(const DeviceRect& other) const { return !intersected(other).empty(); }

DeviceRect DeviceRect::united(const DeviceRect& other) const {
  if (empty()) return other;
  if (other.empty()) return *this;
  return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
          std::max(bottom, other.bottom)};
}

DeviceRect DeviceRect::intersected(const DeviceRect& other) const {
  return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
}

DeviceRect deviceRectOf(const TControl& control, double scale) {
  double left = held(control.Position.X);
  double top = held(control.Position.Y);
  for (const TContainer* parent = control.Parent(); parent != nullptr;) {
    const auto* parentControl = dynamic_cast<const TControl*>(parent);
    if (parentControl == nullptr) break;
    left += held(parentControl->Position.X);
    top += held(parentControl->Position.Y);
    parent = parentControl->Parent();
  }
  const double width = control.Width > 0 ? std::min<double>(control.Width, kFarAway) : 0;
  const double height = control.Height > 0 ? std::min<double>(control.Height, kFarAway) : 0;
  return {edge(left, scale), edge(top, scale), edge(left + width, scale),
          edge(top + height, scale)};
}

void Damage::add(const DeviceRect& rect) {
  if (all_ || rect.empty()) return;
  // Overlapping rectangles become one: a pipe's old and new places, a tick apart, overlap, and
  // drawing their union once costs less than drawing the overlap twice.
  DeviceRect merged = rect;
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      if (it->intersects(merged)) {
        merged = merged.united(*it);
        rects_.erase(it);
        grew = true;
        break;
      }
    }
  }
  rects_.push_back(merged);
}

void Damage::clear() {
  all_ = false;
  rects_.clear();
}

bool placeAt(DeviceRect& shown, const DeviceRect& now, Damage& damage) {
  if (shown == now) return false;
  damage.add(shown);
  damage.add(now);
  shown = now;
  return true;
}

}  // namespace shell
