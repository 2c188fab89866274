#pragma once
// Win32: key messages (WM_KEYDOWN, WM_SYSKEYDOWN) as the model's virtual-key codes and shift state.

#include <windows.h>

#include "../keys.h"

namespace shell {

// The virtual-key code of a WM_KEYDOWN or WM_SYSKEYDOWN. Windows' own codes are the ones keys.h
// names, so it is the message's code as it is: the Up arrow is 38 whether it comes from the arrow
// block or from the keypad with Num Lock off (only the extended bit tells them apart, and the game
// does not ask), and keypad 8 with Num Lock on is VK_NUMPAD8.
Word virtualKeyOf(WPARAM wParam);

// The modifiers held as the key went down, from the thread's key state (what the message was
// queued with) and, for a WM_SYSKEYDOWN, its context bit for Alt.
TShiftState shiftStateOf(UINT message, LPARAM lParam);

}  // namespace shell
