#pragma once

#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

#include "../controls.h"

class QTimer;

namespace shell {

class PictureView;

// The window that shows a form. Every event that reaches the form's handlers goes the same way:
// the window system's facts (client size, outer width) go into the model, the one handler runs,
// and every view is brought up to date from the model. The model is the only game state.
//
// Each kind of control has one view class: a LabelView or a ButtonView with a sync(const TX&)
// that shows the control as it is now, made in createView() and synced the same way after every
// event; the pictures are all composed in one PictureView under the other widgets, which syncs
// them all at once. A control of any other kind is an error when the window is made.
//
// Followed live, after every event: each control's Position, Width, Height and Hint; a
// TImage's Bitmap and WrapMode; a TLabel's Text; a TButton's Text and StyleLookup; the handlers
// (OnClick, OnTimer, OnKeyDown), looked up when their event comes. Read once, when the window is
// made: the form's Caption and its starting ClientWidth and ClientHeight (afterwards the window
// system sets them, and the outer Width), which controls there are, their kinds, parents and
// creation order (the drawing order), and TabOrder. Read once by startTimers(): each TTimer's
// Enabled and Interval.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm& form);
  ~FormWindow() override;

  // One precise timer per enabled TTimer of the form that has an interval and a handler.
  void startTimers();

  // Runs a handler of the form's as one event: see the class comment. An exception it lets out
  // is reported on standard error and swallowed, so that it never unwinds through Qt and play
  // goes on; the views still show what the handler changed before it failed.
  void dispatch(std::string_view what, const std::function<void()>& handler);

  // Brings every view up to date with its control.
  void syncFromModel();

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

  void createViews(const TContainer& container, QWidget* parentWidget);
  View createView(TControl& control, QWidget* parentWidget);
  void orderFocusByTabOrder();

  TForm& form_;
  PictureView* pictures_ = nullptr;
  std::vector<View> views_;
  std::vector<QWidget*> tabOrder_;
  std::vector<QTimer*> timers_;
};

}  // namespace shell
