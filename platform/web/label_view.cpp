#include "label_view.h"

#include "page.h"

namespace shell {

void placeElement(int view, const DeviceRect& rect, double scale) {
  // The element's edges fall on the canvas's device pixels, as the pictures' do.
  skyhop_element_place(view, rect.left / scale, rect.top / scale, (rect.right - rect.left) / scale,
                       (rect.bottom - rect.top) / scale);
}

LabelView::LabelView(int view) : view_(view) { skyhop_element_make(view_, kSkyhopLabel); }

void LabelView::sync(const TLabel& label, const SyncContext& context) {
  // Elements are drawn by the browser, not into the canvas: nothing of theirs is damage.
  const DeviceRect now = deviceRectOf(label, context.scale);
  if (!synced_ || now != rect_) {
    rect_ = now;
    placeElement(view_, rect_, context.scale);
  }
  if (!synced_ || label.Text != text_) {
    text_ = label.Text;
    skyhop_element_text(view_, text_.c_str());
  }
  if (!synced_ || label.Hint != hint_) {
    hint_ = label.Hint;
    skyhop_element_hint(view_, hint_.c_str());
  }
  synced_ = true;
}

}  // namespace shell
