#include "form_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "control_geometry.h"
#include "keymap.h"
#include "picture_view.h"
#include "push_tool_button.h"

namespace shell {


FormWindow::FormWindow(TForm& form) : form_(form) {
  setWindowTitle(QString::fromStdString(form_.Caption));
  resize(form_.ClientWidth, form_.ClientHeight);
  // Scaled by a fraction, Qt asks the window manager for size steps of whole device pixels (2 at
  // 1.5) from a base of its own, which can cut the form's size by a pixel (567 to 566). Steps from
  // the form's own size keep that size among the allowed ones; a minimum of its own keeps the
  // manager from taking that base for the minimum. Both reach the manager only once the native
  // window exists, hence create() here.
  create();
  setBaseSize(form_.ClientWidth, form_.ClientHeight);
  setMinimumSize(1, 1);
  createViews(form_, this);
  syncFromModel();
  // The window itself takes the keyboard at first: Qt would otherwise hand the focus to the
  // button on activation, and Space would flap before the player ever chose the button.
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
}

FormWindow::~FormWindow() = default;

void FormWindow::createViews(const TContainer& container, QWidget* parentWidget) {
  for (TControl* control : container.Children()) {
    QWidget* widget = createView(*control, parentWidget);
    createViews(*control, widget);
  }
}

QWidget* FormWindow::createView(TControl& control, QWidget* parentWidget) {
  QWidget* widget = nullptr;
  QLabel* label = nullptr;
  if (auto* image = dynamic_cast<TImage*>(&control)) {
    widget = new PictureView(*image, parentWidget);
  } else if (dynamic_cast<TLabel*>(&control) != nullptr) {
    widget = label = new QLabel(parentWidget);
  } else if (auto* button = dynamic_cast<TButton*>(&control)) {
    auto* toolButton = new PushToolButton(
        [this, button] {
          if (button->OnClick)
            dispatch(button->Name + ".OnClick", [button] { button->OnClick(button); });
        },
        parentWidget);
    toolButton->setAccessibleName(QString::fromStdString(button->Name));
    widget = toolButton;
  } else {
    widget = new QWidget(parentWidget);
  }
  widget->setObjectName(QString::fromStdString(control.Name));
  views_.push_back({&control, widget, label});
  return widget;
}

void FormWindow::startTimers() {
  for (const auto& component : form_.Components()) {
    auto* timer = dynamic_cast<TTimer*>(component.get());
    if (timer == nullptr || !timer->Enabled || timer->Interval == 0 || !timer->OnTimer) continue;
    auto* clock = new QTimer(this);
    clock->setObjectName(QString::fromStdString(timer->Name));
    // A coarse timer drifts by tens of milliseconds a tick; the game's second should be a second.
    clock->setTimerType(Qt::PreciseTimer);
    clock->setInterval(static_cast<int>(std::min<unsigned>(timer->Interval, INT32_MAX)));
    connect(clock, &QTimer::timeout, this, [this, timer] {
      dispatch(timer->Name + ".OnTimer", [timer] { timer->OnTimer(timer); });
    });
    clock->start();
    timers_.push_back(clock);
  }
}

void FormWindow::syncFromModel() {
  for (const View& view : views_) {
    const QRect geometry = geometryOf(*view.control);
    if (view.widget->geometry() != geometry) view.widget->setGeometry(geometry);
    if (view.label != nullptr) {
      const QString text = QString::fromStdString(static_cast<const TLabel*>(view.control)->Text);
      if (view.label->text() != text) view.label->setText(text);
    }
  }
}

QWidget* FormWindow::viewOf(const TControl& control) const {
  const auto found = std::find_if(views_.begin(), views_.end(),
                                  [&](const View& view) { return view.control == &control; });
  return found == views_.end() ? nullptr : found->widget;
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (!form_.OnKeyDown) return;
  Word key = virtualKeyOf(*event);
  WideChar keyChar = keyCharOf(*event);
  const TShiftState shift = shiftStateOf(event->modifiers());
  dispatch(form_.Name + ".OnKeyDown", [&] { form_.OnKeyDown(&form_, key, keyChar, shift); });
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  form_.Width = frameGeometry().width();
  form_.SetClientSize(event->size().width(), event->size().height());
  syncFromModel();
}

}  // namespace shell
