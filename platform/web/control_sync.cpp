/*
 * Places a view's element at its control's device rectangle, divided by the scale into CSS pixels,
 * and makes no page call when nothing moved.
 */
#include "control_sync.h"

#include "page.h"

namespace shell {

void placeElement(int view, const TControl& control, const SyncContext& context,
                  geometry::Rect& shown, bool placed) {
  const geometry::Rect now = geometry::deviceRectOf(control, context.scale);
  if (placed && now == shown) return;
  shown = now;
  const double scale = context.scale;
  skyhop_element_place(view, shown.left / scale, shown.top / scale, shown.width() / scale,
                       shown.height() / scale);
}

}  // namespace shell
