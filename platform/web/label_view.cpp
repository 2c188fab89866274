/*
 * Brings a page label element in line with its TLabel: its place, text and hint are each sent only
 * when they change, and all of them on the first sync while synced_ is false.
 */
#include "label_view.h"

#include "page.h"

namespace shell {

LabelView::LabelView(int view) : view_(view) { skyhop_element_make(view_, kSkyhopLabel); }

void LabelView::sync(const TLabel& label, const SyncContext& context) {
  placeElement(view_, label, context, rect_, synced_);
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
