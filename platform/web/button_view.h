#pragma once
// Web: the view of a TButton, a real <button> of the page above the canvas.

#include <string>

#include "../controls.h"
#include "control_sync.h"

namespace shell {

// Shows a TButton as a <button> that behaves as a push button does on the desktop the game comes
// from: a click gives it the focus and is a click (every click, however fast); while it holds the
// focus, every key-down of Space or Enter without Shift, Ctrl, Alt or Meta is a click (auto-repeats
// included, nothing on release); every other key, the arrows included, goes on to the form. The
// browser's own button would click on Space only at its release and on Enter with modifiers too;
// it never sees those keys here.
//
// The look "arrowuptoolbutton" is an upward arrow and no caption; any other shows the Text. Its
// name for screen readers and its tooltip are its Hint (its Text without one).
class ButtonView {
 public:
  explicit ButtonView(int view);

  void sync(const TButton& button, const SyncContext& context);

  // Whether the key, pressed while the button holds the focus, is the button's: Space and Enter,
  // modified or not. Only unmodified ones are clicks.
  static bool ownsKey(Word key);
  static bool isActivationKey(Word key, TShiftState shift);

 private:
  int view_;
  DeviceRect rect_;
  std::string text_;
  std::string name_;
  bool arrow_ = false;
  bool synced_ = false;
};

}  // namespace shell
