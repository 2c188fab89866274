#include "form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "button_view.h"
#include "dpi.h"
#include "keymap.h"
#include "label_view.h"
#include "picture_view.h"
#include "pictures.h"

namespace shell {

namespace {

constexpr wchar_t kClassName[] = L"skyhopForm";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
constexpr int kFirstButtonId = 100;
constexpr std::size_t kMostStaleRects = 64;
// How many times the window's pixels the frame may hold before it is made anew at the window's
// size: a window between 3840 x 2160 and 1920 x 1080 keeps the one it has.
constexpr long long kMostFrameOverWindow = 4;

// Where reports go: standard error when the program has one that leads somewhere, and the
// debugger's output always (a GUI program started from the desktop has none).
void reportLine(const std::string& line) {
  const std::string text = line + "\n";
  OutputDebugStringA(text.c_str());
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

std::string lastErrorText() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                        nullptr);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.')) {
      utf8.pop_back();
    }
    said = utf8 + " (" + said + ")";
  }
  if (text != nullptr) LocalFree(text);
  return said;
}

void registerClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon, where the program carries one (the tests do not).
    windowClass.hIcon = LoadIconW(instance, L"IDI_ICON1");
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  if (!registered) {
    throw std::runtime_error("cannot register the window's class: " + lastErrorText());
  }
}

// The system's colour as an opaque premultiplied pixel.
std::uint32_t pixelOf(COLORREF colour) {
  return 0xff000000u | static_cast<std::uint32_t>(GetRValue(colour)) << 16 |
         static_cast<std::uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

// The rectangles a region is made of, disjoint.
std::vector<RECT> rectsOf(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  if (size == 0) return {};
  std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) == 0) return {};
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  return {rects, rects + data->rdh.nCount};
}

// The region the rectangles cover; null when there is no memory for it.
HRGN regionOf(const std::vector<geometry::Rect>& rects) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  if (region == nullptr || piece == nullptr) {
    if (region != nullptr) DeleteObject(region);
    if (piece != nullptr) DeleteObject(piece);
    return nullptr;
  }
  for (const geometry::Rect& rect : rects) {
    SetRectRgn(piece, rect.left, rect.top, rect.right, rect.bottom);
    CombineRgn(region, region, piece, RGN_OR);
  }
  DeleteObject(piece);
  return region;
}

}  // namespace

FormWindow::FormWindow(TForm& form) : EventDispatch(form), form_(form) {
  registerClass(windowProc);
  const std::wstring caption = widen(form_.Caption);
  window_ = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) {
    const std::string why = lastErrorText();
    freeResources();
    throw std::runtime_error("cannot make the window: " + why);
  }
  dpi_ = dpi::ofWindow(window_);

  // The client area the form asks for, at the scale of the screen the window starts on.
  RECT outer = {0, 0, toDevice(form_.ClientWidth, dpi_), toDevice(form_.ClientHeight, dpi_)};
  if (!dpi::adjustWindowRect(outer, kStyle, kExStyle, dpi_) ||
      !SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    const std::string why = lastErrorText();
    DestroyWindow(window_);
    freeResources();
    throw std::runtime_error("Windows refused the window's size at " + std::to_string(dpi_) +
                             " DPI: " + why);
  }
  try {
    hints_ = std::make_unique<HintTips>(window_);
    makeFont();
    createViews(form_, *this);
    tabRing_ = tabRing(form_);
    layers_ = std::make_unique<composition::PictureLayers>(
        form_, [](const std::string& name, double scale) -> const composition::Pixels& {
          return pictureNamed(name).forScale(scale);
        });
    RECT client;
    GetClientRect(window_, &client);
    if (IsRectEmpty(&client)) throw std::runtime_error("Windows gave the window no client area");
    ready_ = true;
    takeClientSize();
  } catch (...) {
    ready_ = false;
    DestroyWindow(window_);
    freeResources();
    throw;
  }
}

FormWindow::~FormWindow() {
  ready_ = false;
  if (window_ != nullptr) DestroyWindow(window_);
  freeResources();
}

void FormWindow::freeResources() {
  releaseFrame();
  if (font_ != nullptr) DeleteObject(font_);
  font_ = nullptr;
}

void FormWindow::makeView(TImage& image) {
  auto* view = pictures_.emplace_back(std::make_unique<PictureView>(image)).get();
  views_.push_back({&image, nullptr,
                    [view, &image](const SyncContext& context) { view->sync(image, context); },
                    [view]() -> const RECT& { return view->rect(); }});
}

void FormWindow::makeView(TLabel& label) {
  auto* view = labels_.emplace_back(std::make_unique<LabelView>(window_, *this)).get();
  views_.push_back({&label, view->handle(),
                    [view, &label](const SyncContext& context) { view->sync(label, context); },
                    [view]() -> const RECT& { return view->rect(); }});
}

void FormWindow::makeView(TButton& button) {
  const int id = kFirstButtonId + static_cast<int>(buttons_.size());
  auto* view = buttons_
                   .emplace_back(std::make_unique<ButtonView>(window_, *this, id,
                                                              [this, &button] {
                                                                const AsInput input(input_);
                                                                click(button);
                                                              }))
                   .get();
  views_.push_back({&button, view->handle(),
                    [view, &button](const SyncContext& context) { view->sync(button, context); },
                    [view]() -> const RECT& { return view->rect(); }});
}

bool FormWindow::moveFocus(bool forward) {
  const HWND focus = GetFocus();
  const TControl* from = nullptr;
  for (const View& view : views_) {
    if (view.window != nullptr && view.window == focus) from = view.control;
  }
  const auto ready = [this](const TControl& control) {
    const HWND window = windowOf(control);
    return window != nullptr && IsWindowVisible(window) && IsWindowEnabled(window);
  };
  TControl* to = nextInTabRing(tabRing_, from, forward, ready);
  if (to == nullptr) return false;
  // Moved by the keyboard, the focus is shown from now on, as in a dialog.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  SetFocus(windowOf(*to));
  return true;
}

void FormWindow::startTimers() {
  for (TTimer* timer : runningTimers(form_)) {
    const UINT_PTR id = clocks_.size() + 1;
    // A timer of the window's, not a callback: its ticks come as WM_TIMER through every message
    // loop, the modal ones of a move or resize included.
    if (SetTimer(window_, id, std::max<UINT>(timer->Interval, USER_TIMER_MINIMUM), nullptr) == 0) {
      throw std::runtime_error("cannot start the clock " + timer->Name + ": " + lastErrorText());
    }
    clocks_.push_back({timer, id});
  }
}

void FormWindow::show(int how) {
  // The first frame costs the most (every picture scaled to its shown size): drawn before the
  // window appears, it never shows empty.
  compose();
  ShowWindow(window_, how);
  UpdateWindow(window_);
  SetFocus(window_);
  hints_->start();
  syncFromModel();
}

void FormWindow::report(const std::string& line) { reportLine(line); }

void FormWindow::syncFromModel() {
  if (input_) {
    viewsOutOfDate();
    return;
  }
  syncViews();
}

void FormWindow::viewsOutOfDate() {
  if (outOfDate_ || !ready_) return;
  outOfDate_ = true;
  // A paint comes once the queue has no input left: the views are brought up to date then, once
  // for every event handled meanwhile (a flood of keys costs one repaint, not one a key). The
  // pixel asked for is drawn from the frame as it is, which holds it already.
  const RECT pixel = {0, 0, 1, 1};
  InvalidateRect(window_, &pixel, FALSE);
}

void FormWindow::syncIfOutOfDate() {
  if (outOfDate_) syncViews();
}

void FormWindow::syncViews() {
  outOfDate_ = false;
  if (!ready_) return;
  geometry::Damage fresh;
  const SyncContext context{dpi_, fresh, *hints_};
  for (const View& view : views_) {
    callHandler("showing " + view.control->Name, [&] { view.sync(context); });
  }
  RECT client;
  GetClientRect(window_, &client);
  // Minimised there is no client area; what moved meanwhile is found when it comes back.
  if (!IsRectEmpty(&client)) {
    callHandler("showing the pictures", [&] {
      layers_->sync(dpi_ / 96.0, {0, 0, client.right, client.bottom}, fresh);
    });
  }
  if (fresh.empty()) return;
  for (const geometry::Rect& rect : fresh.rects()) stale_.add(rect);
  if (stale_.rects().size() > kMostStaleRects) {
    // Ticks while nothing is painted (minimised) leave ever more pieces: their bounds, composed
    // whole, give the same pixels.
    geometry::Rect bounds = stale_.rects().front();
    for (const geometry::Rect& rect : stale_.rects()) bounds = geometry::bounding(bounds, rect);
    stale_.clear();
    stale_.add(bounds);
  }
  // Each changed rectangle on its own: their bounding box would repaint what did not change.
  HRGN region = regionOf(fresh.rects());
  RedrawWindow(window_, nullptr, region, RDW_INVALIDATE | RDW_ALLCHILDREN);
  if (region != nullptr) DeleteObject(region);
}

HWND FormWindow::windowOf(const TControl& control) const {
  for (const View& view : views_) {
    if (view.control == &control) return view.window;
  }
  return nullptr;
}

RECT FormWindow::shownRect(const TControl& control) {
  syncIfOutOfDate();
  for (const View& view : views_) {
    if (view.control == &control) return view.rect();
  }
  return {};
}

int FormWindow::outerWidth() const {
  RECT outer;
  if (!GetWindowRect(window_, &outer)) return form_.Width;
  return toLogical(outer.right - outer.left, dpi_);
}

void FormWindow::takeClientSize() {
  RECT client;
  GetClientRect(window_, &client);
  form_.Width = outerWidth();
  form_.SetClientSize(toLogical(client.right, dpi_), toLogical(client.bottom, dpi_));
  damageAll();
  syncFromModel();
}

void FormWindow::damageAll() {
  RECT client;
  GetClientRect(window_, &client);
  stale_.add({client.left, client.top, client.right, client.bottom});
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void FormWindow::makeFont() {
  NONCLIENTMETRICSW metrics = {};
  HFONT font = nullptr;
  if (dpi::nonClientMetrics(metrics, dpi_)) {
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (font == nullptr) return;  // keeps the one it had, or GDI's own
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
}

LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<FormWindow*>(windowOwner(window, message, lParam));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (self->window_ == nullptr) self->window_ = window;
  // Nothing may unwind through Windows' own frames.
  try {
    return self->handle(message, wParam, lParam);
  } catch (const std::exception& error) {
    reportLine(std::string("skyhop: the window failed: ") + error.what());
  } catch (...) {
    reportLine("skyhop: the window failed: unknown exception");
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  seen(window_, message, wParam, lParam);  // the pictures' hints
  switch (message) {
    case WM_PAINT:
      onPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame covers it all
    case WM_SIZE:
      onSize(wParam);
      return 0;
    case WM_DPICHANGED:
      onDpiChanged(wParam, *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_KEYDOWN:
      onKeyDown(message, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      onKeyDown(message, wParam, lParam);
      return DefWindowProcW(window_, message, wParam, lParam);  // Alt+F4, the window menu
    case WM_TIMER:
      onTimer(wParam);
      return 0;
    case WM_COMMAND:
      onCommand(wParam, lParam);
      return 0;
    case WM_DRAWITEM:
      onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ACTIVATE:
      return onActivate(wParam, lParam);
    case WM_SETTINGCHANGE:
      onSettingChange();
      return 0;
    case WM_DESTROY:
      onDestroy();
      return 0;
    case WM_ENDSESSION:
      onEndSession(wParam != FALSE);
      return 0;
    case WM_NCDESTROY: {
      const LRESULT answer = DefWindowProcW(window_, message, wParam, lParam);
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;  // gone with its children; nothing of it is to be touched again
      return answer;
    }
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void FormWindow::onPaint() {
  // What the input since the last paint changed is invalidated first, and painted now with the
  // rest.
  syncIfOutOfDate();
  // Taken before BeginPaint validates it: each of its rectangles goes to the screen on its own.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  const bool parts = update != nullptr && GetUpdateRgn(window_, update, FALSE) != ERROR;
  PAINTSTRUCT paint;
  HDC target = BeginPaint(window_, &paint);
  if (target != nullptr) {
    compose();
    if (frameDc_ != nullptr) {
      const std::vector<RECT> areas = parts ? rectsOf(update) : std::vector<RECT>{paint.rcPaint};
      for (const RECT& area : areas) {
        BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
               frameDc_, area.left, area.top, SRCCOPY);
      }
    }
  }
  EndPaint(window_, &paint);
  if (update != nullptr) DeleteObject(update);
}

void FormWindow::onSize(WPARAM kind) {
  // Minimised, the client area is empty; the scene keeps the size it had, as on the screen.
  if (!ready_ || kind == SIZE_MINIMIZED) return;
  takeClientSize();
}

void FormWindow::onDpiChanged(WPARAM wParam, const RECT& suggested) {
  dpi_ = std::max<UINT>(1, LOWORD(wParam));
  makeFont();
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The same size in device pixels sends no WM_SIZE, but every view is elsewhere now.
  if (ready_) takeClientSize();
}

void FormWindow::onKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
  const Word key = virtualKeyOf(wParam);
  const TShiftState shift = shiftStateOf(message, lParam);
  // With no control to go to, Tab is a key like any other.
  if (const std::optional<bool> forward = tabDirection(key, shift);
      forward && message == WM_KEYDOWN && moveFocus(*forward)) {
    return;
  }
  // Windows sends the character as a WM_CHAR of its own, later; a key-down carries none.
  const AsInput input(input_);
  keyDown(key, 0, shift);
}

void FormWindow::passKey(UINT message, WPARAM wParam, LPARAM lParam) {
  onKeyDown(message, wParam, lParam);
}

void FormWindow::seen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
  // Not yet while the window is being made.
  if (hints_ != nullptr) hints_->relay(window, message, wParam, lParam);
}

void FormWindow::onTimer(UINT_PTR id) {
  for (const Clock& clock : clocks_) {
    if (clock.id == id) return tick(*clock.timer);
  }
}

void FormWindow::onCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED || lParam == 0) return;
  for (const auto& button : buttons_) {
    if (button->handle() == reinterpret_cast<HWND>(lParam)) button->clicked();
  }
}

void FormWindow::onDrawItem(const DRAWITEMSTRUCT& item) {
  for (const auto& button : buttons_) {
    if (button->handle() == item.hwndItem) button->drawItem(item, composedFrame(), font_);
  }
}

LRESULT FormWindow::onActivate(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    // Back to the control that had the keyboard when the player returns, as a dialog does.
    const HWND focus = GetFocus();
    focusOnLeaving_ = focus != nullptr && IsChild(window_, focus) ? focus : nullptr;
    return 0;
  }
  if (HIWORD(wParam) != 0)
    return DefWindowProcW(window_, WM_ACTIVATE, wParam, lParam);  // minimised
  if (focusOnLeaving_ != nullptr && IsWindow(focusOnLeaving_) &&
      IsChild(window_, focusOnLeaving_)) {
    SetFocus(focusOnLeaving_);
  } else {
    SetFocus(window_);
  }
  return 0;
}

void FormWindow::onSettingChange() {
  // The message font may have changed with the system's settings.
  makeFont();
  if (ready_) damageAll();
}

void FormWindow::onDestroy() {
  for (const Clock& clock : clocks_) KillTimer(window_, clock.id);
  clocks_.clear();
  ready_ = false;
  PostQuitMessage(0);
}

void FormWindow::onEndSession(bool ending) {
  if (!ending) return;
  // Windows ends the program once this returns; it ends as when its window is closed.
  DestroyWindow(window_);
  std::fflush(nullptr);
  ExitProcess(0);
}

HDC FormWindow::composedFrame() {
  // Not synced first: a child window paints (the button, on every press and release) with what
  // the frame holds, and what the input since changed there invalidates it again when the views
  // are brought up to date.
  compose();
  return frameDc_;
}

bool FormWindow::ensureFrame(const RECT& client) {
  const SIZE size = {client.right - client.left, client.bottom - client.top};
  if (size.cx <= 0 || size.cy <= 0) return false;
  const bool fits = frameDc_ != nullptr && size.cx <= frame_.width && size.cy <= frame_.height;
  // A frame far larger than the window (it was maximised, or made larger than memory allowed)
  // gives its memory back, which the pictures at the window's size may need: a resize drag
  // that shrinks the window a little at a time still reuses the frame it has.
  const bool oversized =
      fits && static_cast<long long>(frame_.width) * frame_.height >
                  kMostFrameOverWindow * static_cast<long long>(size.cx) * size.cy;
  if (fits && !oversized) return true;
  if (oversized) releaseFrame();
  // Grows only, but for that.
  const SIZE grown = {std::max<LONG>(size.cx, frame_.width),
                      std::max<LONG>(size.cy, frame_.height)};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = grown.cx;
  info.bmiHeader.biHeight = -grown.cy;  // top-down, as the composition writes it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return false;
  }
  if (frameDc_ == nullptr) {
    frameDc_ = CreateCompatibleDC(nullptr);
    if (frameDc_ == nullptr) {
      DeleteObject(bitmap);
      return false;
    }
    frameOldBitmap_ = SelectObject(frameDc_, bitmap);
  } else {
    SelectObject(frameDc_, bitmap);
    DeleteObject(frameBitmap_);
  }
  frameBitmap_ = bitmap;
  frame_ = {static_cast<std::uint32_t*>(bits), grown.cx, grown.cy, grown.cx};
  stale_.clear();
  stale_.add({0, 0, grown.cx, grown.cy});
  return true;
}

void FormWindow::releaseFrame() {
  if (frameDc_ != nullptr) {
    SelectObject(frameDc_, frameOldBitmap_);
    DeleteDC(frameDc_);
    frameDc_ = nullptr;
  }
  if (frameBitmap_ != nullptr) DeleteObject(frameBitmap_);
  frameBitmap_ = nullptr;
  frame_ = {};
}

void FormWindow::compose() {
  if (!ready_ || stale_.empty()) return;
  RECT client;
  GetClientRect(window_, &client);
  if (!ensureFrame(client)) return;
  // GDI may still be writing into the frame; the composition writes its pixels directly.
  GdiFlush();
  layers_->compose(frame_, stale_, pixelOf(GetSysColor(COLOR_BTNFACE)));
  // The text and the arrows over the pictures, only where the frame was composed again.
  HRGN clip = regionOf(stale_.rects());
  if (clip != nullptr) {
    SelectClipRgn(frameDc_, clip);
    RECT part;
    GetRgnBox(clip, &part);
    for (const auto& label : labels_) label->drawText(frameDc_, font_, part);
    SelectClipRgn(frameDc_, nullptr);
    DeleteObject(clip);
  }
  GdiFlush();
  for (const auto& button : buttons_) button->drawArrow(frame_, stale_.rects(), dpi_);
  stale_.clear();
}

}  // namespace shell
