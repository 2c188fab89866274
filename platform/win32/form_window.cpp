#include "form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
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

// Where the reports of a failed handler go: standard error when the program has one that leads
// somewhere, and the debugger's output always (a GUI program started from the desktop has none).
void report(const std::string& line) {
  const std::string text = "skyhop: " + line + "\n";
  OutputDebugStringA(text.c_str());
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// Runs a handler; returns whether it completed. See FormWindow::dispatch.
bool callHandler(std::string_view what, const std::function<void()>& handler) noexcept {
  const auto failed = [what](const char* message) {
    report(std::string(what) + " failed: " + message);
  };
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    failed(error.what());
  } catch (...) {
    failed("unknown exception");
  }
  return false;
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

D2D1_COLOR_F colourOf(COLORREF colour) {
  return D2D1::ColorF(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f,
                      GetBValue(colour) / 255.0f);
}

RECT boundsOf(HRGN region) {
  RECT bounds = {};
  GetRgnBox(region, &bounds);
  return bounds;
}

bool isEmpty(HRGN region) {
  RECT bounds;
  return GetRgnBox(region, &bounds) == NULLREGION;
}

}  // namespace

// The frame being drawn now, for the views' draw().
class FormWindow::DrawnFrame final : public Frame {
 public:
  DrawnFrame(FormWindow& window, const RECT& part) : window_(window), part_(part) {}

  ID2D1RenderTarget& target() override { return *window_.target_.Get(); }
  const RECT& part() const override { return part_; }
  double scale() const override { return window_.dpi_ / 96.0; }

  ID2D1Bitmap* bitmapOf(const EmbeddedPicture& picture) override {
    IWICBitmapSource& source = picture.forScale(scale());
    auto& bitmap = window_.bitmaps_[&source];
    if (!bitmap) {
      const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
          D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
      if (FAILED(target().CreateBitmapFromWicBitmap(&source, &properties, &bitmap))) {
        window_.bitmaps_.erase(&source);
        return nullptr;
      }
    }
    return bitmap.Get();
  }

  ID2D1SolidColorBrush& brush(const D2D1_COLOR_F& colour) override {
    window_.brush_->SetColor(colour);
    return *window_.brush_.Get();
  }

 private:
  FormWindow& window_;
  RECT part_;
};

FormWindow::FormWindow(TForm& form) : form_(form) {
  registerClass(windowProc);
  stale_ = CreateRectRgn(0, 0, 0, 0);
  damage_ = CreateRectRgn(0, 0, 0, 0);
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
    createViews(form_);
    orderFocusByTabOrder();
    if (!ensureTarget()) throw std::runtime_error("Direct2D cannot draw the window");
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
  dropTarget();
  if (frameDc_ != nullptr) {
    SelectObject(frameDc_, frameOldBitmap_);
    DeleteDC(frameDc_);
    frameDc_ = nullptr;
  }
  if (frameBitmap_ != nullptr) DeleteObject(frameBitmap_);
  if (font_ != nullptr) DeleteObject(font_);
  DeleteObject(stale_);
  DeleteObject(damage_);
  frameBitmap_ = nullptr;
  font_ = nullptr;
  stale_ = damage_ = nullptr;
}

void FormWindow::createViews(const TContainer& container) {
  for (TControl* control : container.Children()) {
    views_.push_back(createView(*control));
    createViews(*control);
  }
}

FormWindow::View FormWindow::createView(TControl& control) {
  if (auto* image = dynamic_cast<TImage*>(&control)) {
    auto* view = pictures_.emplace_back(std::make_unique<PictureView>(*image)).get();
    drawing_.push_back([view](Frame& frame) { view->draw(frame); });
    return {&control, nullptr,
            [view, image](const SyncContext& context) { view->sync(*image, context); },
            [view]() -> const RECT& { return view->rect(); }};
  }
  if (auto* label = dynamic_cast<TLabel*>(&control)) {
    auto* view = labels_.emplace_back(std::make_unique<LabelView>(window_, *this)).get();
    return {&control, view->handle(),
            [view, label](const SyncContext& context) { view->sync(*label, context); },
            [view]() -> const RECT& { return view->rect(); }};
  }
  if (auto* button = dynamic_cast<TButton*>(&control)) {
    const auto click = [this, button] {
      if (button->OnClick) {
        dispatch(button->Name + ".OnClick", [button] { button->OnClick(button); });
      }
    };
    const int id = kFirstButtonId + static_cast<int>(buttons_.size());
    auto* view =
        buttons_.emplace_back(std::make_unique<ButtonView>(window_, *this, id, click)).get();
    drawing_.push_back([view](Frame& frame) { view->draw(frame); });
    return {&control, view->handle(),
            [view, button](const SyncContext& context) { view->sync(*button, context); },
            [view]() -> const RECT& { return view->rect(); }};
  }
  throw std::logic_error("the window cannot show " + control.Name +
                         ": no view for its kind of control");
}

void FormWindow::orderFocusByTabOrder() {
  // Only buttons take the keyboard; pictures have no window, and labels are never given it.
  std::vector<const View*> focusable;
  for (const View& view : views_) {
    if (dynamic_cast<const TButton*>(view.control) != nullptr) focusable.push_back(&view);
  }
  std::stable_sort(focusable.begin(), focusable.end(), [](const View* a, const View* b) {
    return a->control->TabOrder < b->control->TabOrder;
  });
  for (const View* view : focusable) tabOrder_.push_back(view->window);
}

bool FormWindow::moveFocus(bool forward) {
  std::vector<HWND> ready;
  for (HWND window : tabOrder_) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) ready.push_back(window);
  }
  if (ready.empty()) return false;
  const auto at = std::find(ready.begin(), ready.end(), GetFocus());
  const std::size_t count = ready.size();
  std::size_t to = forward ? 0 : count - 1;
  if (at != ready.end()) {
    to = (static_cast<std::size_t>(at - ready.begin()) + (forward ? 1 : count - 1)) % count;
  }
  // Moved by the keyboard, the focus is shown from now on, as in a dialog.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  SetFocus(ready[to]);
  return true;
}

void FormWindow::startTimers() {
  for (const auto& component : form_.Components()) {
    auto* timer = dynamic_cast<TTimer*>(component.get());
    if (timer == nullptr || !timer->Enabled || timer->Interval == 0 || !timer->OnTimer) continue;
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
  // The first frame costs the most (Direct2D readies its device; under Wine, its shaders): drawn
  // before the window appears, it never shows empty.
  compose();
  ShowWindow(window_, how);
  UpdateWindow(window_);
  SetFocus(window_);
}

void FormWindow::dispatch(std::string_view what, const std::function<void()>& handler) {
  form_.Width = outerWidth();
  callHandler(what, handler);
  syncFromModel();
}

void FormWindow::syncFromModel() {
  if (!ready_) return;
  SetRectRgn(damage_, 0, 0, 0, 0);
  const SyncContext context{dpi_, damage_, *hints_};
  for (const View& view : views_) {
    callHandler("showing " + view.control->Name, [&] { view.sync(context); });
  }
  if (isEmpty(damage_)) return;
  CombineRgn(stale_, stale_, damage_, RGN_OR);
  RedrawWindow(window_, nullptr, damage_, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

HWND FormWindow::windowOf(const TControl& control) const {
  for (const View& view : views_) {
    if (view.control == &control) return view.window;
  }
  return nullptr;
}

RECT FormWindow::shownRect(const TControl& control) const {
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
  SetRectRgn(stale_, client.left, client.top, client.right, client.bottom);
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
    report(std::string("the window failed: ") + error.what());
  } catch (...) {
    report("the window failed: unknown exception");
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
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
  PAINTSTRUCT paint;
  HDC target = BeginPaint(window_, &paint);
  if (target != nullptr) {
    compose();
    const RECT& area = paint.rcPaint;
    if (frameDc_ != nullptr) {
      BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, frameDc_,
             area.left, area.top, SRCCOPY);
    }
  }
  EndPaint(window_, &paint);
}

void FormWindow::onSize(WPARAM kind) {
  // Minimised, the client area is empty; the scene keeps the size it had, as on the screen.
  if (!ready_ || kind == SIZE_MINIMIZED) return;
  takeClientSize();
}

void FormWindow::onDpiChanged(WPARAM wParam, const RECT& suggested) {
  dpi_ = std::max<UINT>(1, LOWORD(wParam));
  makeFont();
  dropTarget();  // the pictures' device copies are of the old scale
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The same size in device pixels sends no WM_SIZE, but every view is elsewhere now.
  if (ready_) takeClientSize();
}

void FormWindow::onKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
  // Tab and Shift+Tab go round the controls that take the focus, in their TabOrder, and never
  // to the window itself; with none to go to, Tab is a key like any other.
  const bool tab = wParam == VK_TAB && message == WM_KEYDOWN &&
                   (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_MENU) & 0x8000) == 0;
  if (tab && moveFocus((GetKeyState(VK_SHIFT) & 0x8000) == 0)) return;
  if (!form_.OnKeyDown) return;
  Word key = virtualKeyOf(wParam);
  // Windows sends the character as a WM_CHAR of its own, later; a key-down carries none.
  WideChar keyChar = 0;
  const TShiftState shift = shiftStateOf(message, lParam);
  dispatch(form_.Name + ".OnKeyDown", [&] { form_.OnKeyDown(&form_, key, keyChar, shift); });
}

void FormWindow::passKey(UINT message, WPARAM wParam, LPARAM lParam) {
  onKeyDown(message, wParam, lParam);
}

void FormWindow::onTimer(UINT_PTR id) {
  for (const Clock& clock : clocks_) {
    if (clock.id != id) continue;
    auto* timer = const_cast<TTimer*>(clock.timer);
    dispatch(timer->Name + ".OnTimer", [timer] { timer->OnTimer(timer); });
    return;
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
  compose();
  return frameDc_;
}

bool FormWindow::ensureFrame(const RECT& client) {
  const SIZE size = {client.right - client.left, client.bottom - client.top};
  if (size.cx <= 0 || size.cy <= 0) return false;
  if (frameDc_ != nullptr && size.cx <= frameSize_.cx && size.cy <= frameSize_.cy) return true;
  // Grows only: a resize drag that shrinks the window reuses the frame it has.
  const SIZE grown = {std::max(size.cx, frameSize_.cx), std::max(size.cy, frameSize_.cy)};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = grown.cx;
  info.bmiHeader.biHeight = -grown.cy;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return false;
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
  frameSize_ = grown;
  SetRectRgn(stale_, 0, 0, grown.cx, grown.cy);
  return true;
}

bool FormWindow::ensureTarget() {
  if (target_) return true;
  const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_DEFAULT,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  if (FAILED(drawingFactory().CreateDCRenderTarget(&properties, &target_))) return false;
  if (FAILED(target_->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0), &brush_))) {
    target_.Reset();
    return false;
  }
  return true;
}

void FormWindow::dropTarget() {
  bitmaps_.clear();
  brush_.Reset();
  target_.Reset();
}

void FormWindow::compose() {
  if (!ready_ || isEmpty(stale_)) return;
  RECT client;
  GetClientRect(window_, &client);
  if (!ensureFrame(client) || !ensureTarget()) return;
  // The part drawn is the bounds of what is out of date, whole: Direct2D hands GDI back the whole
  // rectangle it was bound to, and the labels' text is drawn over it afterwards.
  RECT part = boundsOf(stale_);
  IntersectRect(&part, &part, &client);
  if (IsRectEmpty(&part)) {
    SetRectRgn(stale_, 0, 0, 0, 0);
    return;
  }
  if (FAILED(target_->BindDC(frameDc_, &part))) return;
  target_->BeginDraw();
  target_->SetTransform(
      D2D1::Matrix3x2F::Translation(static_cast<float>(-part.left), static_cast<float>(-part.top)));
  target_->Clear(colourOf(GetSysColor(COLOR_BTNFACE)));
  DrawnFrame frame(*this, part);
  for (const auto& draw : drawing_) draw(frame);
  const HRESULT drawn = target_->EndDraw();
  if (drawn == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
    // The device went away (a driver update, a sleep): draw it all again on a new one.
    dropTarget();
    InvalidateRect(window_, nullptr, FALSE);
    return;
  }
  HRGN clip = CreateRectRgnIndirect(&part);
  SelectClipRgn(frameDc_, clip);
  for (const auto& label : labels_) label->drawText(frameDc_, font_, part);
  SelectClipRgn(frameDc_, nullptr);
  DeleteObject(clip);
  GdiFlush();
  SetRectRgn(stale_, 0, 0, 0, 0);
}

}  // namespace shell
