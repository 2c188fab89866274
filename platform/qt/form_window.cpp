#include "form_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "button_view.h"
#include "fractional_scale.h"
#include "keymap.h"
#include "label_view.h"
#include "picture_view.h"

namespace shell {

namespace {

// Qt presents a plain top-level widget to screen readers as a "filler"; the form is the program's
// window, and is presented as one (a frame, on AT-SPI).
QAccessibleInterface* accessibleFormWindow(const QString& /*className*/, QObject* object) {
  auto* window = dynamic_cast<FormWindow*>(object);
  return window == nullptr ? nullptr : new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

FormWindow::FormWindow(TForm& form) : EventDispatch(form), form_(form) {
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
  createViews(form_, *this);
  tabRing_ = tabRing(form_);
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

QWidget* FormWindow::parentWidgetOf(const TControl& control) const {
  const auto* parent = dynamic_cast<const TControl*>(control.Parent());
  return parent == nullptr ? pictures_ : viewOf(*parent);
}

void FormWindow::addView(const TControl& control, QWidget* widget, std::function<void()> sync) {
  if (widget != pictures_) widget->setObjectName(QString::fromStdString(control.Name));
  views_.push_back({&control, widget, std::move(sync)});
}

void FormWindow::makeView(TImage& image) {
  // Composed with the others, in the picture view, which the window syncs once for them all.
  addView(image, pictures_, {});
}

void FormWindow::makeView(TLabel& label) {
  auto* view = new LabelView(parentWidgetOf(label));
  addView(label, view, [view, &label] { view->sync(label); });
}

void FormWindow::makeView(TButton& button) {
  auto* view = new ButtonView([this, &button] { click(button); }, parentWidgetOf(button));
  addView(button, view, [view, &button] { view->sync(button); });
}

bool FormWindow::focusNextPrevChild(bool next) {
  const auto ready = [this](const TControl& control) {
    const QWidget* widget = viewOf(control);
    return widget != nullptr && widget->isVisible() && widget->isEnabled();
  };
  const auto focused = std::find_if(tabRing_.begin(), tabRing_.end(), [this](TControl* control) {
    return viewOf(*control) == focusWidget();
  });
  TControl* to =
      nextInTabRing(tabRing_, focused == tabRing_.end() ? nullptr : *focused, next, ready);
  if (to == nullptr) return false;
  viewOf(*to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void FormWindow::startTimers() {
  for (TTimer* timer : runningTimers(form_)) {
    auto* clock = new QTimer(this);
    clock->setObjectName(QString::fromStdString(timer->Name));
    // A coarse timer drifts by tens of milliseconds a tick; the game's second should be a second.
    clock->setTimerType(Qt::PreciseTimer);
    clock->setInterval(static_cast<int>(std::min<unsigned>(timer->Interval, INT32_MAX)));
    connect(clock, &QTimer::timeout, this, [this, timer] { tick(*timer); });
    clock->start();
    timers_.push_back(clock);
  }
}

int FormWindow::outerWidth() const { return frameGeometry().width(); }

void FormWindow::report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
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
  keyDown(virtualKeyOf(*event), keyCharOf(*event), shiftStateOf(event->modifiers()));
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  form_.Width = outerWidth();
  form_.SetClientSize(event->size().width(), event->size().height());
  syncFromModel();
}

}  // namespace shell
