#pragma once

#include <QToolButton>
#include <functional>

namespace shell {

// A tool button that behaves as a push button does on the desktop the game comes from: a click
// gives it the focus; while focused, every key-down of Space, Return or Enter without modifiers
// is a click (auto-repeats included, nothing on release); every other key, arrows included,
// passes on to the window.
class PushToolButton : public QToolButton {
 public:
  PushToolButton(std::function<void()> onClick, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  static bool isActivationKey(const QKeyEvent& event);
  std::function<void()> onClick_;
};

}  // namespace shell
