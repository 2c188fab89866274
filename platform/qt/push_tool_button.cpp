/*
 * A tool button showing an up arrow that calls onClick both on its clicked signal and on every
 * key-down of an activation key; other keys are ignored so they propagate to the parent.
 */
#include "push_tool_button.h"

#include <QKeyEvent>

namespace shell {

PushToolButton::PushToolButton(std::function<void()> onClick, QWidget* parent)
    : QToolButton(parent), onClick_(std::move(onClick)) {
  setFocusPolicy(Qt::StrongFocus);
  setArrowType(Qt::UpArrow);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] { onClick_(); });
}

bool PushToolButton::isActivationKey(const QKeyEvent& event) {
  // The keypad modifier is masked out, so keypad Enter counts as unmodified.
  const bool unmodified = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return unmodified;
    default:
      return false;
  }
}

void PushToolButton::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(*event)) {
    event->accept();
    onClick_();
  } else {
    event->ignore();
  }
}

// Releases of activation keys are accepted and go no further, so they produce no second click and
// the window never sees them.
void PushToolButton::keyReleaseEvent(QKeyEvent* event) {
  if (isActivationKey(*event)) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace shell
