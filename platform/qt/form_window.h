#pragma once
// Qt: the top-level widget of a form. What this shell does of the framework's, over Qt Widgets:
//  - a form: a top-level window of the form's Caption and client size, resizable; the outer
//    Width from the window's frame before every handler; OnKeyDown with every key's code,
//    character and modifiers (the arrows included, whatever holds the focus);
//  - TImage: composed, in creation order, into one widget under the others (PictureView);
//    Bitmap, WrapMode Fit and Stretch, pictures twice as fine above scale 1;
//  - TLabel: a QLabel with its Text; TButton: a QToolButton with its Text or the arrow look,
//    OnClick on a click and on the activation keys (shell_core.h);
//  - every control's Position, Width, Height and Hint (tooltip and accessible name), followed
//    after every event; children of a control inside its view;
//  - the focus: Tab and Shift+Tab round the Tab ring (shell_core.h), clicks on pictures and
//    labels leave it where it is;
//  - TTimer: a precise QTimer per running timer (shell_core.h), ticking while minimised;
//  - a handler's exception reported on standard error, play going on;
//  - screen readers (AT-SPI) through Qt's accessibility, the window presented as one;
//  - display scales, fractional ones included (FractionalScale).
// Not: other kinds of control (an error when the window is made), Visible or Enabled of a control.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "../controls.h"
#include "../shell_core.h"

class QTimer;

namespace shell {

class PictureView;

// The window that shows a form. Every event that reaches the form's handlers goes the same way:
// the window system's facts (client size, outer width) go into the model, the one handler runs,
// and every view is brought up to date from the model. The model is the only game state.
//
// Each kind of control has one view class: a LabelView or a ButtonView with a sync(const TX&)
// that shows the control as it is now, made by makeView() as createView() (shell_core.h) asks and
// synced the same way after every event; the pictures are all composed in one PictureView under the
// other widgets, which syncs them all at once. A control of any other kind is an error when the
// window is made.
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
// reported on standard error and never unwinds through Qt.
class FormWindow : public QWidget, public EventDispatch, private ViewFactory {
 public:
  explicit FormWindow(TForm& form);
  ~FormWindow() override;

  // One precise timer per running TTimer of the form.
  void startTimers();

  // Brings every view up to date with its control.
  void syncFromModel() override;

  // The widget that shows the control: its own, or for a picture the one all are composed in.
  QWidget* viewOf(const TControl& control) const;
  // Where the control stands now, in the window's logical units, seen or not.
  QRect shownRect(const TControl& control) const;
  const std::vector<QTimer*>& timers() const { return timers_; }

 protected:
  // Tab and Shift+Tab go round the controls that take the focus, in their TabOrder (creation
  // order among equals), and never to the window itself.
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct View {
    const TControl* control;
    QWidget* widget;
    std::function<void()> sync;
  };

  // EventDispatch
  int outerWidth() const override;
  void report(const std::string& line) override;
  // ViewFactory
  void makeView(TImage& image) override;
  void makeView(TLabel& label) override;
  void makeView(TButton& button) override;
  // The widget a control's view goes in: its parent control's, or the pictures' for the form's.
  QWidget* parentWidgetOf(const TControl& control) const;
  void addView(const TControl& control, QWidget* widget, std::function<void()> sync);

  TForm& form_;
  PictureView* pictures_ = nullptr;
  std::vector<View> views_;
  std::vector<TControl*> tabRing_;
  std::vector<QTimer*> timers_;
};

}  // namespace shell
