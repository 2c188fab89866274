#pragma once
// Web: a KeyboardEvent as the model's virtual-key code, key character and shift state.

#include <string_view>

#include "../keys.h"

namespace shell {

// The modifier bits the page passes with a key event.
enum KeyModifier : int { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4, kMetaKey = 8 };

// The virtual-key code of a key-down, from the event's key (what the key means on the player's
// layout) and code (where it sits). Named keys go by their meaning, as Windows' codes do: the
// keypad's 8 without Num Lock means ArrowUp and is the Up arrow, 38; with Num Lock it is
// vkNumpad0 + 8. Letters and digits go by the layout's character; punctuation, whose character
// changes with Shift, by the key's place. Keys with no code of their own give 0.
Word virtualKeyOf(std::string_view code, std::string_view key);

// The key's character when it types one (a single UTF-16 unit, not a control character), else 0.
WideChar keyCharOf(std::string_view key);

TShiftState shiftStateOf(int modifiers);

}  // namespace shell
