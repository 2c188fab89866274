#pragma once
// Web: what every view of a control shares: the page's devicePixelRatio and the damage its
// changes leave in the canvas (the rectangles and their rules are geometry.h's, the same as the
// other shells'), and the placing of a view's element above the canvas.

#include "geometry.h"

class TControl;

namespace shell {

// What a view needs to bring itself up to date.
struct SyncContext {
  double scale;
  geometry::Damage& damage;
};

// Places a view's element over its control's device rectangle (in CSS pixels, its edges on the
// canvas's device pixels, as the pictures' are) when that moved, or always when `placed` is
// false; `shown` is where it stands now. Elements are drawn by the browser, not into the canvas:
// nothing of theirs is damage.
void placeElement(int view, const TControl& control, const SyncContext& context,
                  geometry::Rect& shown, bool placed);

}  // namespace shell
