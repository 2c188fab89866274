/*
 * Brings a page <button> in line with its TButton and sends the page only what changed. The first
 * sync sends all of it, because synced_ is still false.
 */
#include "button_view.h"

#include "button_look.h"
#include "page.h"

namespace shell {

ButtonView::ButtonView(int view) : view_(view) { skyhop_element_make(view_, kSkyhopButton); }

void ButtonView::sync(const TButton& button, const SyncContext& context) {
  placeElement(view_, button, context, rect_, synced_);
  const bool arrow = button.StyleLookup == look::kArrowUpStyle;
  if (!synced_ || arrow != arrow_ || button.Text != text_) {
    arrow_ = arrow;
    text_ = button.Text;
    skyhop_element_text(view_, arrow_ ? "" : text_.c_str());
    skyhop_button_look(view_, arrow_ ? 1 : 0);
  }
  // With no Hint the Text names the button, so a change of Text alone can rename it too.
  const std::string& name = button.Hint.empty() ? button.Text : button.Hint;
  if (!synced_ || name != name_) {
    name_ = name;
    skyhop_element_hint(view_, name_.c_str());
  }
  synced_ = true;
}

}  // namespace shell
