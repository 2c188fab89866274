#pragma once

#include <Qt>

#include "../keys.h"

class QKeyEvent;

namespace shell {

// The virtual-key code of a Qt key event; 0 for keys a Windows-style keyboard has no code for.
Word virtualKeyOf(const QKeyEvent& event);
// The character the key types, or 0 when it types none.
WideChar keyCharOf(const QKeyEvent& event);
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace shell
