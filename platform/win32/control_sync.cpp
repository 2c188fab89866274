/*
 * Converts between the model's logical geometry and Win32 device rectangles, records damage when a
 * control's device rectangle changes, and keeps one tooltip window whose tools follow each
 * control's hint. placeAt hands a view's last shown rectangle and its new one to the damage set
 * and keeps the new one only on a change. HintTips::show adds, removes or moves a tool by
 * comparing the hint with the caller-held shown string, and relay forwards mouse messages so the
 * tooltip sees where the pointer is. windowOwner stores the creation parameter in the window's
 * user data at WM_NCCREATE and reads it back for every later message.
 */
#include "control_sync.h"

#include <commctrl.h>
#include <windowsx.h>

#include "../controls.h"

namespace shell {

namespace {

// Edges are copied in order, left, top, right, bottom, with no scaling.
geometry::Rect rectOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

RECT deviceRectOf(const TControl& control, UINT dpi) {
  // The scale is dpi / 96: at 144 DPI it is 1.5.
  const geometry::Rect rect = geometry::deviceRectOf(control, dpi / 96.0);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// Worked in integers: toDevice(10, 144) is 10 * 144 / 96 = 15, toDevice(3, 120) is 3.75, which
// rounds to 4, and toLogical(15, 144) brings back 10.
int toDevice(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }
int toLogical(int device, UINT dpi) { return MulDiv(device, 96, static_cast<int>(dpi)); }

void addDamage(geometry::Damage& damage, const RECT& rect) { damage.add(rectOf(rect)); }

bool placeAt(RECT& shown, const RECT& now, const SyncContext& context) {
  geometry::Rect place = rectOf(shown);
  // When Damage::place reports no change, shown keeps its value, so the next call compares against
  // the same old place.
  if (!context.damage.place(place, rectOf(now))) return false;
  shown = now;
  return true;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // A first call with no buffer returns the length in UTF-16 units; it returns 0 on failure, which
  // leaves the result empty.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

HintTips::HintTips(HWND owner) : owner_(owner) {}

void HintTips::start() {
  // Repeated calls make only one tooltip window.
  if (tooltip_ != nullptr) return;
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
}

HintTips::~HintTips() {
  // Nothing is destroyed when start() never ran.
  if (tooltip_ != nullptr) DestroyWindow(tooltip_);
}

void HintTips::show(UINT_PTR key, HWND window, const RECT& rect, const std::string& hint,
                    std::string& shown) {
  if (tooltip_ == nullptr) return;  // no tooltips, and nothing else lost
  std::wstring text = widen(hint);
  // The tool info's size before Windows XP, which every version of the common controls takes.
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = owner_;
  // With TTF_IDISHWND the tool is the child window's whole area and follows it; otherwise key and
  // rect place the tool.
  tool.uId = window != nullptr ? reinterpret_cast<UINT_PTR>(window) : key;
  tool.uFlags = window != nullptr ? TTF_IDISHWND : 0;
  tool.rect = rect;
  tool.lpszText = text.data();
  // A changed hint removes the old tool before adding the new one: shown "A" and hint "" deletes
  // the tool, adds none and leaves shown empty. An unchanged hint on a drawn control only moves
  // its rectangle, since only a window tool follows its window by itself.
  if (hint != shown) {
    if (!shown.empty()) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!hint.empty()) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    shown = hint;
  } else if (!hint.empty() && window == nullptr) {
    SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void HintTips::relay(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
  if (tooltip_ == nullptr) return;
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // The screen position of the last message retrieved, packed; GET_X_LPARAM sign-extends, so
      // positions left of or above the primary monitor stay negative.
      const DWORD at = GetMessagePos();
      MSG relayed = {window,
                     message,
                     wParam,
                     lParam,
                     static_cast<DWORD>(GetMessageTime()),
                     {GET_X_LPARAM(at), GET_Y_LPARAM(at)}};
      SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
      return;
    }
    // Other messages are of no use to the tooltip and go nowhere.
    default:
      return;
  }
}

}  // namespace shell

namespace shell {

void copyFrameOnto(HDC target, const RECT& area, HDC frame, const RECT& windowRect) {
  if (frame == nullptr) return;
  // The frame is in form client coordinates, so the source is offset by the window's place: a
  // child at (40, 20) copying (0, 0, 10, 10) reads the frame's (40, 20) to (50, 30).
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, frame,
         windowRect.left + area.left, windowRect.top + area.top, SRCCOPY);
}

void* windowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  // Messages that come before WM_NCCREATE read 0 here, so the owner is null for them.
  return reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace shell
