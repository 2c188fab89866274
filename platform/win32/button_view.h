#pragma once
// Win32: the view of a TButton, a BUTTON child window of the form's.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../composition.h"
#include "../controls.h"
#include "accessible.h"
#include "control_sync.h"

namespace shell {

// Shows a TButton as a real push button, a BUTTON child window that the form draws (owner-drawn)
// and that behaves as a push button does on the desktop the game comes from: a click gives it
// the focus and is a click; while it holds the focus, every key-down that activatesButton() takes
// (shell_core.h) is a click (auto-repeats included, nothing on release); every other key, the
// arrows included, goes on to the form. A stock button would click on Space only at its
// release and ignore Enter; it never sees those keys here.
//
// The look look::kArrowUpStyle is the arrow of button_look.h and no caption, drawn into the form's
// frame;
// any other shows the Text. The button's name for screen readers is its Hint (its Text without
// one).
class ButtonView {
 public:
  ButtonView(HWND form, ViewHost& host, int id, std::function<void()> onClick);
  ~ButtonView();
  ButtonView(const ButtonView&) = delete;
  ButtonView& operator=(const ButtonView&) = delete;

  // Brings the view up to date with its button: place, look, text and hint.
  void sync(const TButton& button, const SyncContext& context);

  // Lays the arrow over the form's frame at the window's DPI, inside the parts given (disjoint;
  // those composed again): filled row by row on whole device pixels, so it is as crisp at 3x as
  // at 1x, and the same pixels whatever part of it is drawn again.
  void drawArrow(const composition::Surface& frame, const std::vector<geometry::Rect>& parts,
                 UINT dpi) const;

  // Draws the button's window: its part of the frame, then its caption, pressed and focus states.
  void drawItem(const DRAWITEMSTRUCT& item, HDC frame, HFONT font) const;

  // A click the window reported (pointer, or BM_CLICK).
  void clicked() { onClick_(); }

  HWND handle() const { return window_; }
  const RECT& rect() const { return rect_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT stock(UINT message, WPARAM wParam, LPARAM lParam);

  // Where drawItem puts the window's look together before it goes on the screen in one copy: a
  // DIB section (drawn into in the program's own memory, not by the window system), kept while
  // the button keeps its size, since it is drawn on every press and every release.
  struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    SIZE size = {};
  };
  HDC canvasOf(SIZE size) const;
  void freeCanvas() const;

  ViewHost& host_;
  mutable Canvas canvas_;
  std::function<void()> onClick_;
  HWND window_ = nullptr;
  RECT rect_ = {};
  std::optional<bool> showsArrow_;  // unset until the first sync
  std::wstring text_;
  std::string hint_;
  std::shared_ptr<AccessibleFacts> facts_ = std::make_shared<AccessibleFacts>();
};

}  // namespace shell
