/*
 * Manages a TLabel's child window, which shows the label's slice of the form's composed frame and
 * answers accessibility queries for it. The form calls sync after each event to move the window,
 * store the text and hint and add damage. It calls drawText while composing, to put the stored
 * text into the frame. The window procedure paints by copying the finished frame, so the label's
 * text reaches the screen only through that composition.
 */
#include "label_view.h"

#include <oleacc.h>

#include <cstdio>
#include <stdexcept>

namespace shell {

namespace {

constexpr wchar_t kClassName[] = L"skyhopLabel";

// The window class is registered once, by the first call. Its procedure is the one that stays. A
// failed registration is remembered, and every later call throws.
void registerClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the labels' window class");
}

}  // namespace

LabelView::LabelView(HWND form, ViewHost& host) : host_(host) {
  registerClass(windowProc);
  // The view goes in as creation data, so windowProc can find it through windowOwner. The window
  // has no size until the first sync places it.
  window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, form, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) throw std::runtime_error("cannot make a label's window");
  facts_->role = ROLE_SYSTEM_STATICTEXT;
}

LabelView::~LabelView() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void LabelView::sync(const TLabel& label, const SyncContext& context) {
  // The window is moved only when placeAt reports a new place. FALSE skips MoveWindow's own
  // repaint, because what shows comes from the damaged frame.
  if (placeAt(rect_, deviceRectOf(label, context.dpi), context)) {
    MoveWindow(window_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
               FALSE);
  }
  const std::wstring text = widen(label.Text);
  // The first sync always takes the text, so a new label damages its rectangle and announces its
  // value even when Text is empty.
  if (!synced_ || text != text_) {
    text_ = text;
    addDamage(context.damage, rect_);
    SetWindowTextW(window_, text_.c_str());
    facts_->value = text_;
    facts_->hasValue = true;
    announceChange(window_, EVENT_OBJECT_VALUECHANGE);
  }
  if (!synced_ || label.Hint != hint_) {
    // Without a hint, the label is known by what it shows, as any static text is.
    facts_->name = label.Hint.empty() ? text_ : widen(label.Hint);
    announceChange(window_, EVENT_OBJECT_NAMECHANGE);
  }
  context.hints.show(0, window_, rect_, label.Hint, hint_);
  synced_ = true;
}

void LabelView::drawText(HDC frame, HFONT font, const RECT& part) const {
  RECT visible;
  // Nothing is drawn unless part overlaps the label.
  if (text_.empty() || !IntersectRect(&visible, &rect_, &part)) return;
  RECT area = rect_;
  const HGDIOBJ previous = SelectObject(frame, font);
  // The background is transparent so the composed pictures stay under the text. DT_NOPREFIX shows
  // an ampersand as it is.
  SetBkMode(frame, TRANSPARENT);
  SetTextColor(frame, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextW(frame, text_.c_str(), static_cast<int>(text_.size()), &area,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The frame's previous font is put back.
  SelectObject(frame, previous);
}

LRESULT CALLBACK LabelView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<LabelView*>(windowOwner(window, message, lParam));
  if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // Messages sent during CreateWindowExW arrive before it returns, so the handle is stored from
  // the first of them.
  if (view->window_ == nullptr) view->window_ = window;
  return view->handle(message, wParam, lParam);
}

LRESULT LabelView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The host sees every message before the label handles it.
  host_.seen(window_, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      onPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers it all, from the frame
    case WM_GETOBJECT:
      if (const LRESULT answer = answerGetObject(window_, wParam, lParam, facts_)) return answer;
      return DefWindowProcW(window_, message, wParam, lParam);
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void LabelView::onPaint() {
  PAINTSTRUCT paint;
  HDC target = BeginPaint(window_, &paint);
  // rcPaint is in the child's coordinates. rect_ places the child within the frame, which is how
  // the right slice is found.
  if (target != nullptr) copyFrameOnto(target, paint.rcPaint, host_.composedFrame(), rect_);
  EndPaint(window_, &paint);
}

}  // namespace shell
