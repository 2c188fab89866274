#include "keymap.h"

namespace shell {

namespace {

// Bit 29 of a key message: Alt was held.
constexpr LPARAM kAltContext = LPARAM{1} << 29;

// Under Wine each GetKeyState asks the server; the whole keyboard at once is one question.
struct Keyboard {
  BYTE state[256] = {};
  Keyboard() { GetKeyboardState(state); }
  bool down(int key) const { return (state[key] & 0x80) != 0; }
};

}  // namespace

Word virtualKeyOf(WPARAM wParam) { return static_cast<Word>(wParam & 0xFFFF); }

TShiftState shiftStateOf(UINT message, LPARAM lParam) {
  const Keyboard keys;
  TShiftState shift;
  if (keys.down(VK_SHIFT)) shift.Include(TShiftStateItem::ssShift);
  if (keys.down(VK_CONTROL)) shift.Include(TShiftStateItem::ssCtrl);
  if (keys.down(VK_MENU) || (message == WM_SYSKEYDOWN && (lParam & kAltContext) != 0)) {
    shift.Include(TShiftStateItem::ssAlt);
  }
  if (keys.down(VK_LWIN) || keys.down(VK_RWIN)) shift.Include(TShiftStateItem::ssCommand);
  return shift;
}

}  // namespace shell
