#pragma once

#include <QToolButton>
#include <functional>
#include <optional>
#include <string>

#include "../controls.h"

namespace shell {

// Shows a TButton, and behaves as a push button does on the desktop the game comes from: a click
// gives it the focus; while focused, every key-down that activatesButton() takes (shell_core.h)
// is a click (auto-repeats included, nothing on release); every other key, arrows included,
// passes on to the window.
class ButtonView : public QToolButton {
 public:
  ButtonView(std::function<void()> onClick, QWidget* parent);

  // Brings the view up to date with its button: geometry, and its look. The look
  // look::kArrowUpStyle shows the arrow of button_look.h and no caption; any other the Text.
  void sync(const TButton& button);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  static bool isActivationKey(const QKeyEvent& event);
  std::function<void()> onClick_;
  std::optional<bool> showsArrow_;  // unset until the first sync
  // The button's text and hint when last shown, not to convert them again.
  std::string shownText_;
  std::string shownHint_;
};

}  // namespace shell
