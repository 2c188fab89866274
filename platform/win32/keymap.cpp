#include "keymap.h"

namespace shell {

namespace {

bool down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Bit 29 of a key message: Alt was held.
constexpr LPARAM kAltContext = LPARAM{1} << 29;

}  // namespace

Word virtualKeyOf(WPARAM wParam) { return static_cast<Word>(wParam & 0xFFFF); }

TShiftState shiftStateOf(UINT message, LPARAM lParam) {
  TShiftState shift;
  if (down(VK_SHIFT)) shift.Include(TShiftStateItem::ssShift);
  if (down(VK_CONTROL)) shift.Include(TShiftStateItem::ssCtrl);
  if (down(VK_MENU) || (message == WM_SYSKEYDOWN && (lParam & kAltContext) != 0)) {
    shift.Include(TShiftStateItem::ssAlt);
  }
  if (down(VK_LWIN) || down(VK_RWIN)) shift.Include(TShiftStateItem::ssCommand);
  return shift;
}

}  // namespace shell
