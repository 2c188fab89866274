#pragma once
// Win32: the top-level window of a form, its window procedure, its clocks and its frame. What
// this shell does of the framework's, over the Windows API and GDI:
//  - a form: an overlapped window of the form's Caption and client size, resizable; the outer
//    Width from the window's rectangle before every handler; OnKeyDown with every key's code and
//    modifiers (the arrows included, whatever holds the focus; WM_CHAR's character is not passed);
//  - TImage: composed, in creation order, into one frame (PictureView, composition.h); Bitmap,
//    WrapMode Fit and Stretch, pictures twice as fine above scale 1;
//  - TLabel: a child window showing its Text in the system's message font; TButton: an
//    owner-drawn BUTTON with its Text or the arrow look (button_look.h), OnClick on a click and
//    on the activation keys (shell_core.h);
//  - every control's Position, Width, Height and Hint (tooltip and accessible name), followed
//    after every event; children of a control inside its area;
//  - the focus: Tab and Shift+Tab round the Tab ring (shell_core.h), clicks on pictures and
//    labels leave it where it is, and it comes back to where it was when the window does;
//  - TTimer: a window timer per running timer (shell_core.h), ticking while minimised and in the
//    modal loops of a move or a resize;
//  - a handler's exception reported on standard error and to the debugger, play going on;
//  - screen readers through MSAA (accessible.h); per-monitor DPI, v2 (dpi.h).
// Not: other kinds of control (an error when the window is made), Visible or Enabled of a control.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../composition.h"
#include "../controls.h"
#include "../shell_core.h"
#include "control_sync.h"

namespace shell {

class ButtonView;
class LabelView;
class PictureView;

// The window that shows a form, on Win32. Every event that reaches the form's handlers goes the
// same way: the window system's facts (client size, outer width) go into the model, the one
// handler runs, and every view is brought up to date from the model; what moved or changed its
// look is damaged (its old and new rectangles) and repainted, nothing else. The model is the only
// game state.
//
// Each kind of control has one view class (PictureView, LabelView, ButtonView) with a
// sync(const TX&, ...) that shows the control as it is now; they are all made by makeView() as
// createView() (shell_core.h) asks and all synced the same way after every event. A control of any
// other kind is an error when the window is made. Pictures have no window: the form composes them
// into one frame, a top-down 32-bit DIB section of premultiplied pixels, each scaled once per shown
// size, and only where something changed (the old and new places of what moved), in creation order;
// the labels' text is drawn over it with GDI and the button's arrow laid over its pixels; only the
// changed rectangles go to the screen. The button and the labels have child windows (above every
// picture) that show their part of that frame. So nothing flickers, every repaint shows one
// composed frame, and any part composed again has the pixels a composition of the whole frame
// gives.
//
// Positions and sizes are logical units times the window's DPI / 96 (per-monitor DPI, v2): at 144
// DPI the 378 x 480 client is 567 x 720 device pixels, and the pictures drawn twice as fine are
// used above scale 1. WM_DPICHANGED takes the suggested rectangle and draws anew at the new scale.
//
// Followed live, after every event: each control's Position, Width, Height and Hint; a
// TImage's Bitmap and WrapMode; a TLabel's Text; a TButton's Text and StyleLookup; the handlers
// (OnClick, OnTimer, OnKeyDown), looked up when their event comes. Read once, when the window is
// made: the form's Caption and its starting ClientWidth and ClientHeight (afterwards the window
// system sets them, and the outer Width), which controls there are, their kinds, parents and
// creation order (the drawing order), and TabOrder. Read once by startTimers(): each TTimer's
// Enabled and Interval.
//
// Events go through EventDispatch::dispatch (shell_core.h): an exception a handler lets out is
// reported on standard error and in the debugger's output, and never unwinds through Windows.
class FormWindow final : public ViewHost, public EventDispatch, private ViewFactory {
 public:
  // Makes the window, hidden. Throws std::runtime_error saying what failed: the window could not
  // be made, a picture is missing or cannot be decoded.
  explicit FormWindow(TForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // One Windows timer per running TTimer of the form. They tick while the window is minimised,
  // and in the modal loop of a move or a resize.
  void startTimers();

  // Shows the window as the program was asked to (ShowWindow's SW_ value) with the keyboard in
  // the window itself.
  void show(int how);

  // Brings every view up to date with its control, and invalidates what changed. For input (a
  // key, a click) only at the next paint, which Windows sends once no input is waiting: what a
  // flood of keys changed is synced and repainted once, not once a key. A tick is synced at once:
  // it comes only when the queue is empty, and is drawn also minimised or in the loop of a move
  // or a resize.
  void syncFromModel() override;
  // Brings the views up to date when input has changed the model since they last were.
  void syncIfOutOfDate();

  HWND handle() const { return window_; }
  UINT dpi() const { return dpi_; }
  // The control's own child window, or null for one the form draws (a picture).
  HWND windowOf(const TControl& control) const;
  // Where the control's view shows now, in device pixels of the client area (brought up to date
  // with the model first).
  RECT shownRect(const TControl& control);
  // The label's font: the system's message font at the window's DPI.
  HFONT labelFont() const { return font_; }
  // The whole frame composed again on the next paint, as after a change of the system's settings.
  void damageAll();

  struct Clock {
    TTimer* timer;
    UINT_PTR id;
  };
  const std::vector<Clock>& clocks() const { return clocks_; }

  // ViewHost
  HDC composedFrame() override;
  void passKey(UINT message, WPARAM wParam, LPARAM lParam) override;
  void seen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const override;

 private:
  struct View {
    const TControl* control;
    HWND window;
    std::function<void(const SyncContext&)> sync;
    std::function<const RECT&()> rect;
  };

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onPaint();
  void onSize(WPARAM kind);
  void onDpiChanged(WPARAM wParam, const RECT& suggested);
  void onKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  void onTimer(UINT_PTR id);
  void onCommand(WPARAM wParam, LPARAM lParam);
  void onDrawItem(const DRAWITEMSTRUCT& item);
  LRESULT onActivate(WPARAM wParam, LPARAM lParam);
  void onSettingChange();
  void onDestroy();
  void onEndSession(bool ending);

  // EventDispatch
  int outerWidth() const override;
  void report(const std::string& line) override;
  // ViewFactory
  void makeView(TImage& image) override;
  void makeView(TLabel& label) override;
  void makeView(TButton& button) override;

  // Marks the events run meanwhile as input, whose views are synced at the next paint.
  struct AsInput {
    explicit AsInput(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~AsInput() { flag_ = was_; }
    AsInput(const AsInput&) = delete;
    AsInput& operator=(const AsInput&) = delete;

   private:
    bool& flag_;
    bool was_;
  };
  void viewsOutOfDate();
  void syncViews();

  bool moveFocus(bool forward);
  void takeClientSize();
  void makeFont();
  void compose();
  bool ensureFrame(const RECT& client);
  void releaseFrame();
  void freeResources();

  TForm& form_;
  HWND window_ = nullptr;
  UINT dpi_ = 96;
  bool ready_ = false;      // the views exist and follow the window
  bool input_ = false;      // the event being run is input
  bool outOfDate_ = false;  // input changed the model since the views were last synced
  HWND focusOnLeaving_ = nullptr;
  HFONT font_ = nullptr;
  std::unique_ptr<HintTips> hints_;

  std::vector<std::unique_ptr<PictureView>> pictures_;
  std::vector<std::unique_ptr<LabelView>> labels_;
  std::vector<std::unique_ptr<ButtonView>> buttons_;
  std::vector<View> views_;  // in creation order
  std::vector<TControl*> tabRing_;
  std::vector<Clock> clocks_;

  // The frame: the client area's pixels as last composed, and what of it is out of date.
  std::unique_ptr<composition::PictureLayers> layers_;
  HDC frameDc_ = nullptr;
  HBITMAP frameBitmap_ = nullptr;
  HGDIOBJ frameOldBitmap_ = nullptr;
  composition::Surface frame_;
  geometry::Damage stale_;
};

}  // namespace shell
