#pragma once
// Web: the view of a TButton, a real <button> of the page above the canvas.

#include <string>

#include "../controls.h"
#include "control_sync.h"

namespace shell {

// Shows a TButton as a <button> that behaves as a push button does on the desktop the game comes
// from: a click gives it the focus and is a click (every click, however fast); while it holds the
// focus, every key-down that activatesButton() takes (shell_core.h) is a click (auto-repeats
// included, nothing on release); every other key, the arrows included, goes on to the form. The
// browser's own button would click on Space only at its release and on Enter with modifiers too;
// it never sees those keys here (FormWindow::keyDown).
//
// The look look::kArrowUpStyle is the arrow of button_look.h (the page's SVG, which the build
// writes from the same data) and no caption; any other shows the Text. Its
// name for screen readers and its tooltip are its Hint (its Text without one).
class ButtonView {
 public:
  explicit ButtonView(int view);

  void sync(const TButton& button, const SyncContext& context);

 private:
  int view_;
  geometry::Rect rect_;
  std::string text_;
  std::string name_;
  bool arrow_ = false;
  bool synced_ = false;
};

}  // namespace shell
