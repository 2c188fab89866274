#pragma once
// Web: the view of a TLabel, an element of the page above the canvas.

#include <string>

#include "../controls.h"
#include "control_sync.h"

namespace shell {

// Shows a TLabel as live text: a status element (screen readers announce its changes politely)
// named by the label's Hint, which is also its tooltip. Its text is the page's own, in the page's
// font, vertically centred in the label's rectangle.
class LabelView {
 public:
  explicit LabelView(int view);

  void sync(const TLabel& label, const SyncContext& context);

 private:
  int view_;
  geometry::Rect rect_;
  std::string text_;
  std::string hint_;
  bool synced_ = false;
};

}  // namespace shell
