#pragma once

#include <QWidget>
#include <string_view>
#include <vector>

#include "../controls.h"
#include "dispatch.h"

class QLabel;
class QTimer;

namespace shell {

// The window that shows a form. Every event that reaches the form's handlers goes the same way:
// the window system's facts (client size, outer width) go into the model, the one handler runs,
// and the widgets are brought up to date from the model. The model is the only game state.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm& form);
  ~FormWindow() override;

  // One precise timer per enabled TTimer of the form that has an interval and a handler.
  void startTimers();

  // Runs a handler of the form's as one event: see the class comment.
  template <class Handler>
  void dispatch(std::string_view what, Handler&& handler) {
    form_.Width = frameGeometry().width();
    callHandler(what, std::forward<Handler>(handler));
    syncFromModel();
  }

  // Brings every widget's geometry and text up to date with its control.
  void syncFromModel();

  QWidget* viewOf(const TControl& control) const;
  const std::vector<QTimer*>& timers() const { return timers_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct View {
    const TControl* control;
    QWidget* widget;
    QLabel* label;  // the same widget when it shows a TLabel, else null
  };

  void createViews(const TContainer& container, QWidget* parentWidget);
  QWidget* createView(TControl& control, QWidget* parentWidget);

  TForm& form_;
  std::vector<View> views_;
  std::vector<QTimer*> timers_;
};

}  // namespace shell
