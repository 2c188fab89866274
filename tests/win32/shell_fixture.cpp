/*
 * Helpers the Win32 shell tests share: a bounded message pump and a timed one, faked keyboard
 * state and key messages, reads of a window's accessible name, value and role and of a tooltip's
 * text, and the ShellWindow fixture. SetUp makes and shows the form's window and requires it to
 * hold the keyboard; TearDown clears held keys, destroys the window and pumps what that posts.
 * clickAt, resizeClientTo and changeDpi send their messages and then pump, so a test can read the
 * model and the window straight after.
 */
#include "shell_fixture.h"

// After windows.h, which they need before them.
#include <commctrl.h>
#include <oleacc.h>

namespace skyhop::test {

namespace {

// Dispatches one waiting message, if there is one.
bool dispatchOne() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) return true;  // a test's window closing; the next goes on
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

}  // namespace

void pumpMessages() {
  // Bounded: clocks faster than their handlers would otherwise keep the queue full for ever.
  for (int i = 0; i < 10000 && dispatchOne(); ++i) {
  }
}

bool pumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  // A condition already true returns true without dispatching anything, even with a timeout of
  // zero.
  while (!condition()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // With nothing queued it sleeps until input arrives or the deadline passes, rather than
    // spinning; each dispatched message is followed by a fresh check of the condition.
    if (!dispatchOne()) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
  }
  return true;
}

void holdKeys(std::initializer_list<int> keys) {
  BYTE state[256] = {};
  for (const int key : keys) {
    // The high bit marks a key as down in the state array; holdKeys({}) leaves every key up.
    state[key] = 0x80;
    // The generic modifier codes are what the shell asks; the sided ones go with them.
    if (key == VK_SHIFT) state[VK_LSHIFT] = 0x80;
    if (key == VK_CONTROL) state[VK_LCONTROL] = 0x80;
    if (key == VK_MENU) state[VK_LMENU] = 0x80;
  }
  SetKeyboardState(state);
}

LPARAM keyParam(int virtualKey, bool extended, bool wasDown, bool goingUp) {
  const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
  // Bits 0 to 15 hold a repeat count of 1 and bits 16 to 23 the scan code; a scan code of 0x39
  // gives 0x00390001 before the flags.
  LPARAM value = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (extended) value |= LPARAM{1} << 24;
  // Bit 30 is the key's previous state and bit 31 the release; a key-up always has both set.
  if (wasDown || goingUp) value |= LPARAM{1} << 30;
  if (goingUp) value |= LPARAM{1} << 31;
  return value;
}

AccessibleRead readAccessible(HWND window) {
  AccessibleRead read;
  IAccessible* object = nullptr;
  const HRESULT found =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&object));
  EXPECT_TRUE(SUCCEEDED(found) && object != nullptr) << std::hex << found;
  // A window with no accessible object gives a read with its default fields.
  if (object == nullptr) return read;
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  if (SUCCEEDED(object->get_accName(self, &text)) && text != nullptr) read.name = text;
  SysFreeString(text);
  // Cleared so a failing get_accValue leaves nothing that was already freed to free again.
  text = nullptr;
  if (SUCCEEDED(object->get_accValue(self, &text)) && text != nullptr) read.value = text;
  SysFreeString(text);
  VARIANT role;
  VariantInit(&role);
  // A role given as a string is left aside, and the read keeps its default role.
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
  object->Release();
  return read;
}

HWND tooltipWindow() {
  HWND tips = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM found) {
        wchar_t name[32] = {};
        GetClassNameW(candidate, name, 32);
        // Returning TRUE goes on through every window, so the last tooltip window found is the one
        // kept.
        if (std::wstring(name) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(found) = candidate;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tips));
  return tips;
}

std::wstring tooltipOf(HWND form, HWND tool) {
  const HWND tips = tooltipWindow();
  if (tips == nullptr) return L"(no tooltips)";
  wchar_t text[80] = {};
  TTTOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = form;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = text;
  // The wParam is the buffer's length in characters, matching text.
  SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
  return text;
}

void ShellWindow::SetUp() {
  holdKeys({});
  shell = std::make_unique<shell::FormWindow>(form);
  shell->show(SW_SHOWNORMAL);
  SetForegroundWindow(window());
  pumpMessages();
  ASSERT_EQ(GetFocus(), window()) << "the window holds the keyboard at start";
}

void ShellWindow::TearDown() {
  // Releases whatever a test left held so the next test starts with no keys down.
  holdKeys({});
  shell.reset();
  pumpMessages();
}

void ShellWindow::pressKey(int virtualKey, std::initializer_list<int> held, bool extended,
                           UINT message) {
  holdKeys(held);
  SendMessageW(GetFocus(), message, static_cast<WPARAM>(virtualKey),
               keyParam(virtualKey, extended, false));
  holdKeys({});
}

void ShellWindow::releaseKey(int virtualKey) {
  SendMessageW(GetFocus(), WM_KEYUP, static_cast<WPARAM>(virtualKey),
               keyParam(virtualKey, false, true, true));
}

void ShellWindow::clickAt(POINT at) {
  // The point is in the window's client coordinates; with no visible child under it the window
  // itself is returned.
  HWND under = ChildWindowFromPointEx(window(), at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  ASSERT_NE(under, nullptr);
  POINT local = at;
  MapWindowPoints(window(), under, &local, 1);
  const LPARAM where = MAKELPARAM(local.x, local.y);
  // What DefWindowProc does on a click before the window under it sees it: the top-level
  // window is asked whether the click activates it.
  SendMessageW(under, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window()),
               MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  SendMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON, where);
  SendMessageW(under, WM_LBUTTONUP, 0, where);
  pumpMessages();
}

float ShellWindow::liftOfSpace() {
  // Y grows downward, so a flap that raises the bird gives a positive lift.
  const float before = form.Image8->Position.Y;
  pressKey(VK_SPACE);
  releaseKey(VK_SPACE);
  return before - form.Image8->Position.Y;
}

SIZE ShellWindow::clientSize() const {
  RECT client;
  GetClientRect(window(), &client);
  return {client.right, client.bottom};
}

void ShellWindow::resizeClientTo(int width, int height) {
  RECT outer = {0, 0, width, height};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_EXSTYLE));
  // Turns the wanted client size into the outer size at the window's current DPI, frame included.
  AdjustWindowRectExForDpi(&outer, style, FALSE, exStyle, shell->dpi());
  SetWindowPos(window(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pumpMessages();
}

void ShellWindow::changeDpi(UINT dpi) {
  RECT outer;
  GetWindowRect(window(), &outer);
  const SIZE frame = {outer.right - outer.left - clientSize().cx,
                      outer.bottom - outer.top - clientSize().cy};
  // The form's logical client size at the new DPI: 378 wide at 144 DPI gives MulDiv(378, 144, 96)
  // = 567.
  const int width = MulDiv(form.ClientWidth, static_cast<int>(dpi), 96);
  const int height = MulDiv(form.ClientHeight, static_cast<int>(dpi), 96);
  // The suggested rectangle keeps the frame measured at the old DPI and the top-left corner where
  // it is.
  RECT suggested = {outer.left, outer.top, outer.left + width + frame.cx,
                    outer.top + height + frame.cy};
  SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  pumpMessages();
}

}  // namespace skyhop::test
