/*
 * Runs the page area that shows a form: each exported entry point reaches the current FormWindow,
 * which turns the page's event into model calls through EventDispatch and then paints what the
 * views' syncs damaged. Views are made in creation order, and their index in views_ is the page
 * element's number, so controlOf maps an element back to its control. Timers are Clocks with
 * absolute due times on emscripten_get_now; schedule asks for one wake-up at the earliest, and
 * wake runs every due tick before one paint.
 */
#include "form_window.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "button_view.h"
#include "keymap.h"
#include "label_view.h"
#include "page.h"
#include "picture_view.h"

namespace shell {

namespace {

// Set by the last window constructed and cleared by its destructor; every exported entry point
// does nothing while it is null.
FormWindow* currentWindow = nullptr;

// The keys whose default would move the page under the player: the arrows and Space scroll it.
bool movesThePage(Word key) {
  return key == vkUp || key == vkDown || key == vkLeft || key == vkRight || key == vkSpace;
}

}  // namespace

FormWindow* FormWindow::current() { return currentWindow; }

FormWindow::FormWindow(TForm& form) : EventDispatch(form), form_(form) {
  skyhop_page_open(form_.Caption.c_str(), form_.ClientWidth, form_.ClientHeight);
  scale_ = skyhop_page_scale();
  canvas_ = geometry::deviceRect(0, 0, static_cast<float>(form_.ClientWidth),
                                 static_cast<float>(form_.ClientHeight), scale_);
  createViews(form_, *this);
  tabRing_ = tabRing(form_);
  // Sets the model's sizes, syncs every view and damages the whole canvas, so the first paint
  // draws all of it.
  takeAreaSize(form_.ClientWidth, form_.ClientHeight);
  currentWindow = this;
}

FormWindow::~FormWindow() {
  if (currentWindow == this) currentWindow = nullptr;
}

void FormWindow::makeView(TImage& image) {
  // A picture takes a views_ slot but makes no element, so the element numbers, which are views_
  // indices, skip it; paint reaches it through the stored PictureView pointer.
  auto* view = pictures_.emplace_back(std::make_unique<PictureView>()).get();
  views_.push_back({&image, [view, &image](const SyncContext& c) { view->sync(image, c); }, view});
}

void FormWindow::makeView(TLabel& label) {
  // The index is taken before push_back, so it is this view's own slot and the number of its page
  // element.
  const int index = static_cast<int>(views_.size());
  auto* view = labels_.emplace_back(std::make_unique<LabelView>(index)).get();
  views_.push_back({&label, [view, &label](const SyncContext& c) { view->sync(label, c); }});
}

void FormWindow::makeView(TButton& button) {
  const int index = static_cast<int>(views_.size());
  auto* view = buttons_.emplace_back(std::make_unique<ButtonView>(index)).get();
  views_.push_back({&button, [view, &button](const SyncContext& c) { view->sync(button, c); }});
}

void FormWindow::startTimers() {
  const double now = emscripten_get_now();
  for (TTimer* timer : runningTimers(form_)) {
    const double interval = timer->Interval;
    clocks_.push_back({timer, interval, now + interval});
  }
  schedule();
}

void FormWindow::schedule() {
  if (clocks_.empty()) return;
  const auto next = std::min_element(clocks_.begin(), clocks_.end(),
                                     [](const Clock& a, const Clock& b) { return a.due < b.due; });
  // The page keeps a single wake-up that each call replaces; a due time already past asks for 0 ms
  // rather than a negative delay.
  skyhop_wake_in(std::max(0.0, next->due - emscripten_get_now()));
}

void FormWindow::wake() {
  // Every tick due by now, the earliest first (the form's order among equals), back to less than
  // kCatchUpMs ago: a wake-up a little late (a busy machine, a hidden page's held-back timeout)
  // loses no tick, and a very late one (a machine woken from sleep) runs no burst of them.
  const double now = emscripten_get_now();
  // With now at 10000, a 1000 ms clock due at 4000 moves to 8000, since nextafter also drops 7000,
  // exactly 3000 ms ago; then 8000, 9000 and 10000 run.
  for (Clock& clock : clocks_) dropTicksBefore(clock, std::nextafter(now - kCatchUpMs, INFINITY));
  for (;;) {
    auto next = clocks_.end();
    for (auto it = clocks_.begin(); it != clocks_.end(); ++it) {
      // A strict < keeps the first of equal due times, which is the form's order.
      if (it->due <= now && (next == clocks_.end() || it->due < next->due)) next = it;
    }
    if (next == clocks_.end()) break;
    // due moves on before the tick runs, so the loop never picks the same tick twice.
    next->due += next->interval;
    tick(*next->timer);
  }
  paint();
  schedule();
}

void FormWindow::resume() {
  const double now = emscripten_get_now();
  // nextafter drops even a tick due exactly now, so each clock carries on from its first tick
  // strictly after now.
  for (Clock& clock : clocks_) dropTicksBefore(clock, std::nextafter(now, INFINITY));
  schedule();
}

void FormWindow::dropTicksBefore(Clock& clock, double time) {
  if (clock.due >= time) return;
  // Whole intervals keep the clock's phase: with due 1000, interval 300 and time 2000,
  // ceil(1000/300) is 4 steps, so due becomes 2200.
  clock.due += std::ceil((time - clock.due) / clock.interval) * clock.interval;
}

// A page has no frame: the outer width is the area's.
int FormWindow::outerWidth() const { return form_.ClientWidth; }

void FormWindow::report(const std::string& line) { skyhop_report(line.c_str()); }

void FormWindow::syncFromModel() {
  const SyncContext context{scale_, damage_};
  for (const View& view : views_) view.sync(context);
}

void FormWindow::paint() {
  if (damage_.empty()) return;
  std::vector<geometry::Rect> rects;
  for (const geometry::Rect& rect : damage_.rects()) {
    // Damage outside the canvas is clipped away, and an empty remainder is skipped.
    const geometry::Rect shown = geometry::intersected(rect, canvas_);
    if (!shown.empty()) rects.push_back(shown);
  }
  damage_.clear();
  bool whole = true;
  for (const geometry::Rect& rect : rects) {
    skyhop_paint_begin(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    for (const View& view : views_) {
      if (view.picture != nullptr) view.picture->draw(rect);
    }
    // Once any rectangle fails, whole stays false, but every remaining rectangle is still drawn.
    whole = skyhop_paint_end() != 0 && whole;
  }
  // What a failed drawing spoiled is not known: everything is drawn again at the next change.
  if (!whole) damageAll();
}

void FormWindow::repaintAll() {
  damageAll();
  paint();
}

void FormWindow::damageAll() {
  // One rectangle, rather than what is not yet damaged of it in pieces.
  damage_.clear();
  damage_.add(canvas_);
}

void FormWindow::takeAreaSize(int width, int height) {
  form_.Width = width;
  form_.SetClientSize(width, height);
  syncFromModel();
  damageAll();
}

TControl* FormWindow::controlOf(int view) const {
  // Any number outside views_, negative ones included, gives null.
  return view >= 0 && view < static_cast<int>(views_.size()) ? views_[view].control : nullptr;
}

bool FormWindow::moveFocus(bool forward, int focusedView) {
  // Every element the ring holds is shown and enabled.
  TControl* to = nextInTabRing(tabRing_, controlOf(focusedView), forward,
                               [](const TControl&) { return true; });
  // false when the ring has nowhere to go, so keyDown passes Tab on to the form.
  if (to == nullptr) return false;
  const auto view = std::find_if(views_.begin(), views_.end(),
                                 [to](const View& shown) { return shown.control == to; });
  skyhop_element_focus(static_cast<int>(view - views_.begin()));
  return true;
}

bool FormWindow::keyDown(std::string_view code, std::string_view key, int modifiers,
                         int focusedView) {
  const Word pressed = virtualKeyOf(code, key);
  const TShiftState shift = shiftStateOf(modifiers);
  if (const std::optional<bool> forward = tabDirection(pressed, shift);
      forward && moveFocus(*forward, focusedView)) {
    return true;
  }
  const TControl* focused = controlOf(focusedView);
  // Only a control that takes the focus counts as a button; on a picture or label the activation
  // keys go to the form.
  const bool onButton = focused != nullptr && takesFocus(*focused);
  if (onButton && activatesButton(pressed, shift)) {
    click(focusedView);
    return true;
  }
  keyDown(pressed, keyCharOf(key), shift);
  paint();
  // The button's keys never reach the browser's own button, which would click on its own.
  return movesThePage(pressed) || (onButton && isButtonKey(pressed));
}

bool FormWindow::keyUp(std::string_view code, std::string_view key, int focusedView) {
  const TControl* focused = controlOf(focusedView);
  // A button key released on a button is kept from the browser, so the browser's own button never
  // clicks on release.
  return focused != nullptr && takesFocus(*focused) && isButtonKey(virtualKeyOf(code, key));
}

void FormWindow::click(int view) {
  if (auto* button = dynamic_cast<TButton*>(controlOf(view))) {
    click(*button);
    paint();
  }
}

void FormWindow::resize(int width, int height) {
  // Negative sizes become 0, and an unchanged size returns early, so repeated resize events cost
  // no sync or paint.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == form_.ClientWidth && height == form_.ClientHeight) return;
  takeAreaSize(width, height);
  paint();
}

void FormWindow::canvasResized(int width, int height, double scale) {
  // A scale that is zero, negative, NaN or infinite keeps the previous one, but the canvas size is
  // still taken from the page.
  if (scale > 0 && std::isfinite(scale)) scale_ = scale;
  canvas_ = {0, 0, std::max(width, 0), std::max(height, 0)};
  // A new ratio moves every edge; a new canvas has lost its pixels.
  syncFromModel();
  repaintAll();
}

}  // namespace shell

// The page's way in: library_page.js calls these from its event listeners.
extern "C" {

EMSCRIPTEN_KEEPALIVE int skyhop_key_down(const char* code, const char* key, int modifiers,
                                         int focusedView) {
  shell::FormWindow* window = shell::FormWindow::current();
  // Nonzero asks the page to prevent the event's default; with no window, nothing is prevented.
  return window != nullptr && window->keyDown(code, key, modifiers, focusedView) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int skyhop_key_up(const char* code, const char* key, int focusedView) {
  shell::FormWindow* window = shell::FormWindow::current();
  return window != nullptr && window->keyUp(code, key, focusedView) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void skyhop_click(int view) {
  if (shell::FormWindow* window = shell::FormWindow::current()) window->click(view);
}

EMSCRIPTEN_KEEPALIVE void skyhop_resize(int width, int height) {
  if (shell::FormWindow* window = shell::FormWindow::current()) window->resize(width, height);
}

EMSCRIPTEN_KEEPALIVE void skyhop_canvas_resized(int width, int height, double scale) {
  if (shell::FormWindow* window = shell::FormWindow::current()) {
    window->canvasResized(width, height, scale);
  }
}

EMSCRIPTEN_KEEPALIVE void skyhop_wake() {
  if (shell::FormWindow* window = shell::FormWindow::current()) window->wake();
}

EMSCRIPTEN_KEEPALIVE void skyhop_resume() {
  if (shell::FormWindow* window = shell::FormWindow::current()) window->resume();
}

EMSCRIPTEN_KEEPALIVE void skyhop_repaint_all() {
  if (shell::FormWindow* window = shell::FormWindow::current()) window->repaintAll();
}
}
