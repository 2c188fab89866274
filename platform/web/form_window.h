#pragma once
// Web: the page area that shows a form, its clocks, and the events the page passes in. What this
// shell does of the framework's, over the page's canvas and elements (page.h):
//  - a form: an area of the page with the form's Caption as the page's title and the form's
//    client size, resizable by its corner (or the whole window, full screen); the outer Width is
//    the area's (a page has no frame); OnKeyDown with every key's code, character and modifiers
//    (the arrows included, whatever holds the focus), the keys it takes kept from scrolling;
//  - TImage: drawn, in creation order, into one canvas of device pixels (PictureView); Bitmap,
//    WrapMode Fit and Stretch, pictures twice as fine above a ratio of 1;
//  - TLabel: an element with its Text; TButton: a <button> with its Text or the arrow look (the
//    SVG the build writes from button_look.json), OnClick on a click and on the activation keys
//    (shell_core.h);
//  - every control's Position, Width, Height and Hint (tooltip and accessible name), followed
//    after every event; children of a control inside its area;
//  - the focus: Tab and Shift+Tab round the Tab ring (shell_core.h), clicks on pictures and
//    labels leave it where it is;
//  - TTimer: a clock per running timer (shell_core.h) on the page's monotonic clock, catching up
//    on every tick a hidden or frozen page let fall due;
//  - a handler's exception reported on the console, play going on;
//  - screen readers through the elements' roles and names.
// Not: other kinds of control (an error when the area is made), Visible or Enabled of a control.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../controls.h"
#include "../shell_core.h"
#include "control_sync.h"

namespace shell {

class ButtonView;
class LabelView;
class PictureView;

// The area of the page that shows a form. Every event that reaches the form's handlers goes the
// same way: the page's facts (the area's size, which is also the outer Width: a page has no
// frame) go into the model, the one handler runs, and every view is brought up to date from the
// model; what moved or changed its look is damaged (its old and new rectangles) and only that is
// drawn again, once per event, into the canvas. The model is the only game state.
//
// Each kind of control has one view class (PictureView, LabelView, ButtonView) with a
// sync(const TX&, const SyncContext&) that shows the control as it is now; they are all made by
// makeView() as createView() (shell_core.h) asks and synced the same way after every event. A
// control of any other kind is an error when the area is made. Pictures are drawn into one canvas,
// in creation order, with the canvas's own smooth drawImage; the labels and the button are elements
// above it.
//
// Positions and sizes are CSS pixels; the canvas has one pixel per device pixel, so at a
// devicePixelRatio of 2 the 378 x 480 area is 756 x 960 canvas pixels and the pictures drawn twice
// as fine are used. A change of the ratio (a zoom, a move to another screen) draws everything
// anew at the new one.
//
// Followed live, after every event: each control's Position, Width, Height and Hint; a TImage's
// Bitmap and WrapMode; a TLabel's Text; a TButton's Text and StyleLookup; the handlers, looked up
// when their event comes. Read once, when the area is made: the form's Caption and its starting
// ClientWidth and ClientHeight (afterwards the page sets them), which controls there are, their
// kinds, parents and creation order, and TabOrder. Read once by startTimers(): each TTimer's
// Enabled and Interval.
//
// Events go through EventDispatch::dispatch (shell_core.h): an exception a handler lets out is
// reported once on the console.
class FormWindow final : public EventDispatch, private ViewFactory {
 public:
  using EventDispatch::click;
  using EventDispatch::keyDown;

  // Makes the area's views. Throws std::logic_error for a control the page cannot show.
  explicit FormWindow(TForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // The one area of the page, or null before it is made.
  static FormWindow* current();

  // One clock per running TTimer of the form. Each falls due
  // every Interval ms from now, on the page's monotonic clock, and the page wakes the shell for
  // the earliest (skyhop_wake_in, which keeps time while the page is hidden). A wake-up that
  // comes late all the same runs the ticks that fell due less than kCatchUpMs ago (at most three
  // of a clock of 1000 ms), the form's clocks interleaved by their due times, and drops any older
  // ones.
  void startTimers();
  static constexpr double kCatchUpMs = 3000;

  // Brings every view up to date with its control; what changed is damaged.
  void syncFromModel() override;
  // Draws what is damaged.
  void paint();
  // Draws everything (after the canvas lost its pixels, or to check a partial repaint).
  void repaintAll();

  // The page's events. A key's result says whether the page should not do what it would (scroll,
  // move the focus, or click the button its own way). Tab and Shift+Tab go round the Tab ring
  // (shell_core.h), the browser's own order left aside.
  bool keyDown(std::string_view code, std::string_view key, int modifiers, int focusedView);
  bool keyUp(std::string_view code, std::string_view key, int focusedView);
  void click(int view);
  void resize(int width, int height);
  // The canvas's size in device pixels, and the devicePixelRatio it was sized at.
  void canvasResized(int width, int height, double scale);
  // The page's wake-up for the clocks: runs every tick due by now, then asks for the next.
  void wake();
  // The page was frozen (by the browser) and runs again: the ticks that fell due meanwhile are
  // dropped, and each clock carries on from its next tick, as a desktop program's timers do after
  // a suspend.
  void resume();

  double scale() const { return scale_; }

 private:
  struct View {
    TControl* control;
    std::function<void(const SyncContext&)> sync;
    const PictureView* picture = nullptr;  // null for an element
  };
  struct Clock {
    TTimer* timer;
    double interval;
    double due;
  };

  // EventDispatch
  int outerWidth() const override;
  void report(const std::string& line) override;
  // ViewFactory
  void makeView(TImage& image) override;
  void makeView(TLabel& label) override;
  void makeView(TButton& button) override;

  // The control the page's element of that index shows, or null.
  TControl* controlOf(int view) const;
  bool moveFocus(bool forward, int focusedView);
  void takeAreaSize(int width, int height);
  void schedule();
  // Moves the clock's next tick on by whole intervals to the first at or after time.
  static void dropTicksBefore(Clock& clock, double time);

  TForm& form_;
  double scale_ = 1;
  // What to draw again: everything (all its pixels lost, or every edge moved), or the damage.
  void damageAll();

  geometry::Damage damage_;
  geometry::Rect canvas_;

  std::vector<std::unique_ptr<PictureView>> pictures_;
  std::vector<std::unique_ptr<LabelView>> labels_;
  std::vector<std::unique_ptr<ButtonView>> buttons_;
  std::vector<View> views_;  // in creation order, indexed as the page's elements are
  std::vector<TControl*> tabRing_;

  std::vector<Clock> clocks_;
};

}  // namespace shell
