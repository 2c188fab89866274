#include "form_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "button_view.h"
#include "fractional_scale.h"
#include "keymap.h"
#include "label_view.h"
#include "picture_view.h"

namespace shell {

namespace {

// Runs a handler; returns whether it completed. See FormWindow::dispatch.
bool callHandler(std::string_view what, const std::function<void()>& handler) noexcept {
  const auto report = [what](const char* message) {
    std::fprintf(stderr, "skyhop: %.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
                 message);
    std::fflush(stderr);
  };
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("unknown exception");
  }
  return false;
}

// Qt presents a plain top-level widget to screen readers as a "filler"; the form is the program's
// window, and is presented as one (a frame, on AT-SPI).
QAccessibleInterface* accessibleFormWindow(const QString& /*className*/, QObject* object) {
  auto* window = dynamic_cast<FormWindow*>(object);
  return window == nullptr ? nullptr : new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

FormWindow::FormWindow(TForm& form) : form_(form) {
  static const bool accessibleAsWindow = (QAccessible::installFactory(accessibleFormWindow), true);
  (void)accessibleAsWindow;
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
  pictures_ = new PictureView(form_, this);
  pictures_->setObjectName(QStringLiteral("pictures"));
  createViews(form_, pictures_);
  orderFocusByTabOrder();
  new FractionalScale(this);
  syncFromModel();
  // The window itself takes the keyboard at first: Qt would otherwise hand the focus to the
  // button on activation, and Space would flap before the player ever chose the button. It
  // takes it by no click and no Tab, though: a click on a picture or a label leaves the keyboard
  // where it is, and Tab and Shift+Tab go round the controls that take the focus only.
  setFocusPolicy(Qt::NoFocus);
  setFocus();
}

FormWindow::~FormWindow() = default;

void FormWindow::createViews(const TContainer& container, QWidget* parentWidget) {
  for (TControl* control : container.Children()) {
    View view = createView(*control, parentWidget);
    if (view.widget != pictures_) view.widget->setObjectName(QString::fromStdString(control->Name));
    views_.push_back(view);
    createViews(*control, view.widget);
  }
}

FormWindow::View FormWindow::createView(TControl& control, QWidget* parentWidget) {
  const auto made = [&control](auto* view, const auto& shown) {
    return View{&control, view, [view, &shown] { view->sync(shown); }};
  };
  if (dynamic_cast<TImage*>(&control) != nullptr) {
    // Composed with the others, in the picture view, which the window syncs once for them all.
    return View{&control, pictures_, {}};
  }
  if (auto* label = dynamic_cast<TLabel*>(&control)) {
    return made(new LabelView(parentWidget), *label);
  }
  if (auto* button = dynamic_cast<TButton*>(&control)) {
    const auto click = [this, button] {
      if (button->OnClick) {
        dispatch(button->Name + ".OnClick", [button] { button->OnClick(button); });
      }
    };
    return made(new ButtonView(click, parentWidget), *button);
  }
  throw std::logic_error("the window cannot show " + control.Name +
                         ": no view for its kind of control");
}

void FormWindow::orderFocusByTabOrder() {
  std::vector<const View*> focusable;
  for (const View& view : views_) {
    if ((view.widget->focusPolicy() & Qt::TabFocus) != 0) focusable.push_back(&view);
  }
  std::stable_sort(focusable.begin(), focusable.end(), [](const View* a, const View* b) {
    return a->control->TabOrder < b->control->TabOrder;
  });
  for (const View* view : focusable) tabOrder_.push_back(view->widget);
}

bool FormWindow::focusNextPrevChild(bool next) {
  std::vector<QWidget*> ready;
  for (QWidget* widget : tabOrder_) {
    if (widget->isVisible() && widget->isEnabled()) ready.push_back(widget);
  }
  if (ready.empty()) return false;
  const auto at = std::find(ready.begin(), ready.end(), focusWidget());
  const std::size_t count = ready.size();
  std::size_t to = next ? 0 : count - 1;
  if (at != ready.end()) {
    to = (static_cast<std::size_t>(at - ready.begin()) + (next ? 1 : count - 1)) % count;
  }
  ready[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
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

void FormWindow::dispatch(std::string_view what, const std::function<void()>& handler) {
  form_.Width = frameGeometry().width();
  callHandler(what, handler);
  syncFromModel();
}

void FormWindow::syncFromModel() {
  pictures_->sync();
  for (const View& view : views_) {
    if (view.sync) view.sync();
  }
}

QRect FormWindow::shownRect(const TControl& control) const {
  if (const auto* image = dynamic_cast<const TImage*>(&control))
    return pictures_->shownRect(*image);
  const QWidget* view = viewOf(control);
  return view == nullptr ? QRect() : QRect(view->mapTo(this, QPoint()), view->size());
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
