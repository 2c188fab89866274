#include "button_view.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "button_look.h"
#include "keymap.h"
#include "shell_core.h"

namespace shell {

namespace {

// The stock button's window procedure, which ours hands everything it does not take itself.
WNDPROC stockButtonProc = nullptr;

// The arrow as its rows are drawn: the polygon's tip, shoulders and foot, and the half-widths of
// its head and its shaft, in units of its square's side.
struct ArrowRows {
  double tip;
  double shoulder;
  double foot;
  double head;
  double shaft;
};

constexpr ArrowRows arrowRows() {
  constexpr const auto& p = look::kArrowPolygon;
  static_assert(std::size(p) == 7 && p[0].x == 0 && p[1].y == p[2].y && p[2].x == p[3].x &&
                    p[3].y == p[4].y && p[4].x == -p[3].x && p[5].x == -p[2].x &&
                    p[5].y == p[2].y && p[6].x == -p[1].x && p[6].y == p[1].y,
                "the rows drawn here are those of an upward arrow: a tip, a head and a shaft, "
                "mirrored on the middle");
  return {p[0].y, p[1].y, p[3].y, p[1].x, p[2].x};
}

// A premultiplied pixel with the arrow's colour laid over it, each channel rounded.
std::uint32_t underArrow(std::uint32_t beneath) {
  constexpr look::Rgba colour = look::kArrowColour;
  const auto channel = [beneath, colour](unsigned value, int shift) {
    const unsigned top = (value * colour.alpha + 127) / 255;
    const unsigned under = ((beneath >> shift & 0xffu) * (255u - colour.alpha) + 127) / 255;
    return (top + under) << shift;
  };
  return channel(255, 24) | channel(colour.red, 16) | channel(colour.green, 8) |
         channel(colour.blue, 0);
}

}  // namespace

ButtonView::ButtonView(HWND form, ViewHost& host, int id, std::function<void()> onClick)
    : host_(host), onClick_(std::move(onClick)) {
  window_ = CreateWindowExW(0, WC_BUTTONW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_OWNERDRAW, 0, 0,
                            0, 0, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("cannot make the button's window");
  // Subclassed through the window's own procedure and user data, which Windows reads in the
  // program's memory: SetWindowSubclass keeps its data in a window property, which Wine asks its
  // server for on every message (a click brings the button ten).
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  const auto stock = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc)));
  if (stockButtonProc == nullptr) stockButtonProc = stock;
  facts_->role = ROLE_SYSTEM_PUSHBUTTON;
}

ButtonView::~ButtonView() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  freeCanvas();
}

HDC ButtonView::canvasOf(SIZE size) const {
  if (canvas_.dc != nullptr && canvas_.size.cx == size.cx && canvas_.size.cy == size.cy) {
    return canvas_.dc;
  }
  freeCanvas();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = bitmap != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
  if (dc == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return nullptr;
  }
  canvas_ = {dc, bitmap, SelectObject(dc, bitmap), size};
  return dc;
}

void ButtonView::freeCanvas() const {
  if (canvas_.dc == nullptr) return;
  SelectObject(canvas_.dc, canvas_.previous);
  DeleteDC(canvas_.dc);
  DeleteObject(canvas_.bitmap);
  canvas_ = {};
}

void ButtonView::sync(const TButton& button, const SyncContext& context) {
  if (placeAt(rect_, deviceRectOf(button, context.dpi), context)) {
    MoveWindow(window_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
               FALSE);
  }
  const bool arrow = button.StyleLookup == look::kArrowUpStyle;
  const std::wstring text = widen(button.Text);
  const bool named = showsArrow_.has_value();
  if (showsArrow_ != arrow || text != text_) {
    showsArrow_ = arrow;
    text_ = text;
    addDamage(context.damage, rect_);
  }
  if (!named || button.Hint != hint_) {
    facts_->name = button.Hint.empty() ? text_ : widen(button.Hint);
    // Windows' own object for a button, where it is asked first, is named by the window text.
    SetWindowTextW(window_, facts_->name.c_str());
    announceChange(window_, EVENT_OBJECT_NAMECHANGE);
  }
  context.hints.show(0, window_, rect_, button.Hint, hint_);
}

void ButtonView::drawArrow(const composition::Surface& frame,
                           const std::vector<geometry::Rect>& parts, UINT dpi) const {
  if (!showsArrow_.value_or(false)) return;
  const int width = rect_.right - rect_.left;
  const int height = rect_.bottom - rect_.top;
  const double side = std::min(
      {static_cast<double>(width), static_cast<double>(height), look::kArrowSide * dpi / 96.0});
  if (side < 1) return;
  // Row by row in whole pixels, each row as wide on both sides of one vertical line: as crisp at
  // 3x as at 1x, and the same pixels whatever part of it is drawn again.
  constexpr ArrowRows shape = arrowRows();
  const int middle = rect_.left + width / 2;
  const double centre = rect_.top + height / 2.0;
  const auto row = [&](double part) { return static_cast<int>(std::lround(centre + part * side)); };
  const int tip = row(shape.tip), shoulder = row(shape.shoulder), foot = row(shape.foot);
  const double head = shape.head * side;
  const int shaft = std::max(1, static_cast<int>(std::lround(shape.shaft * side)));
  const geometry::Rect bounds = {0, 0, frame.width, frame.height};
  for (int y = tip; y < foot; ++y) {
    int half = shaft;
    if (y < shoulder) {
      // The head widens evenly from its tip to its shoulders.
      half = std::max(1, static_cast<int>(std::lround(head * (y + 0.5 - tip) / (shoulder - tip))));
    }
    const geometry::Rect span = {middle - half, y, middle + half, y + 1};
    // Only where the frame was composed again: laid over a pixel twice, the colour would deepen.
    for (const geometry::Rect& part : parts) {
      const geometry::Rect shown = intersected(intersected(span, part), bounds);
      if (shown.empty()) continue;
      std::uint32_t* pixel = frame.pixels + y * frame.stride + shown.left;
      for (int x = shown.left; x < shown.right; ++x, ++pixel) *pixel = underArrow(*pixel);
    }
  }
}

void ButtonView::drawItem(const DRAWITEMSTRUCT& item, HDC frame, HFONT font) const {
  const RECT area = item.rcItem;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  // Drawn off screen, then copied in one go: no flicker between the frame and the states on top.
  HDC canvas = canvasOf({width, height});
  if (canvas == nullptr) {
    copyFrameOnto(item.hDC, area, frame, rect_);
    return;
  }
  const RECT local = {0, 0, width, height};
  copyFrameOnto(canvas, local, frame, rect_);
  if (!showsArrow_.value_or(false) && !text_.empty()) {
    RECT caption = local;
    const HGDIOBJ previousFont = SelectObject(canvas, font);
    SetBkMode(canvas, TRANSPARENT);
    SetTextColor(
        canvas, GetSysColor((item.itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextW(canvas, text_.c_str(), static_cast<int>(text_.size()), &caption,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(canvas, previousFont);
  }
  // Flat until pressed, as a tool button on a bar is.
  if ((item.itemState & ODS_SELECTED) != 0) {
    RECT edge = local;
    DrawEdge(canvas, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT focus = local;
    InflateRect(&focus, -2, -2);
    DrawFocusRect(canvas, &focus);
  }
  BitBlt(item.hDC, area.left, area.top, width, height, canvas, 0, 0, SRCCOPY);
}

LRESULT CALLBACK ButtonView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<ButtonView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr || view->window_ != window) {
    return CallWindowProcW(stockButtonProc, window, message, wParam, lParam);
  }
  return view->handle(message, wParam, lParam);
}

LRESULT ButtonView::stock(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(stockButtonProc, window_, message, wParam, lParam);
}

LRESULT ButtonView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  host_.seen(window_, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      // Every key comes here, also in a dialog-style message loop: this button decides.
      return DLGC_WANTALLKEYS | DLGC_BUTTON;
    case WM_KEYDOWN:
      if (activatesButton(virtualKeyOf(wParam), shiftStateOf(message, lParam))) {
        onClick_();
      } else {
        host_.passKey(message, wParam, lParam);
      }
      return 0;
    case WM_SYSKEYDOWN:
      host_.passKey(message, wParam, lParam);
      // Alt+F4 and the window menu, as from anywhere in the window.
      return stock(message, wParam, lParam);
    case WM_KEYUP:
    case WM_CHAR:
      // The stock button never saw their key-downs; its own release would click, or leave it
      // drawn pressed.
      if (isButtonKey(virtualKeyOf(wParam))) return 0;
      return stock(message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button takes a second press within the double-click time for a double
      // click and never clicks; every press is a press here, as on a plain push button.
      return stock(WM_LBUTTONDOWN, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;  // the owner's drawing covers it all
    case WM_GETOBJECT:
      if (const LRESULT answer = answerGetObject(window_, wParam, lParam, facts_)) return answer;
      return stock(message, wParam, lParam);
    default:
      return stock(message, wParam, lParam);
  }
}

}  // namespace shell
