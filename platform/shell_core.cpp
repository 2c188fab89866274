/*
 * Implements the shared shell behaviour. Each EventDispatch event sets the form's width, runs one
 * handler behind a barrier that reports and swallows exceptions, then resyncs the views. The free
 * functions walk the control tree recursively through Children(), parent before child, to make
 * views and gather focusable controls. tabRing's sorted output is the ring that nextInTabRing
 * steps through.
 */
#include "shell_core.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace shell {

void EventDispatch::dispatch(std::string_view what, const std::function<void()>& handler) {
  // The width goes in first so the handler reads the current size; syncFromModel runs afterwards
  // even on failure, because callHandler never throws.
  form_.Width = outerWidth();
  callHandler(what, handler);
  syncFromModel();
}

bool EventDispatch::callHandler(std::string_view what,
                                const std::function<void()>& handler) noexcept {
  const auto failed = [&](const char* message) {
    try {
      // Building the line can itself throw, such as std::bad_alloc, which is why it sits in its
      // own try.
      report("skyhop: " + std::string(what) + " failed: " + message);
    } catch (...) {
      // No memory even for the line: play goes on unreported rather than not at all.
    }
  };
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    failed(error.what());
  } catch (...) {
    failed("unknown exception");
  }
  return false;
}

void EventDispatch::click(TButton& button) {
  if (!button.OnClick) return;
  dispatch(button.Name + ".OnClick", [&button] { button.OnClick(&button); });
}

void EventDispatch::tick(TTimer& timer) {
  // Unlike click and keyDown, a timer with no OnTimer still gets the width update and resync; only
  // the call is skipped.
  dispatch(timer.Name + ".OnTimer", [&timer] {
    if (timer.OnTimer) timer.OnTimer(&timer);
  });
}

void EventDispatch::keyDown(Word key, WideChar keyChar, TShiftState shift) {
  if (!form_.OnKeyDown) return;
  dispatch(form_.Name + ".OnKeyDown", [&] { form_.OnKeyDown(&form_, key, keyChar, shift); });
}

void createView(TControl& control, ViewFactory& factory) {
  if (auto* image = dynamic_cast<TImage*>(&control)) return factory.makeView(*image);
  if (auto* label = dynamic_cast<TLabel*>(&control)) return factory.makeView(*label);
  if (auto* button = dynamic_cast<TButton*>(&control)) return factory.makeView(*button);
  throw std::logic_error("the window cannot show " + control.Name +
                         ": no view for its kind of control");
}

void createViews(const TContainer& container, ViewFactory& factory) {
  for (TControl* control : container.Children()) {
    createView(*control, factory);
    // Recursing after the control's own view means a child's view is always made after its
    // parent's.
    createViews(*control, factory);
  }
}

std::vector<TTimer*> runningTimers(const TComponent& form) {
  std::vector<TTimer*> running;
  for (const auto& component : form.Components()) {
    auto* timer = dynamic_cast<TTimer*>(component.get());
    // An Interval of zero or below excludes the timer.
    if (timer != nullptr && timer->Enabled && timer->Interval > 0 && timer->OnTimer) {
      running.push_back(timer);
    }
  }
  return running;
}

bool takesFocus(const TControl& control) { return dynamic_cast<const TButton*>(&control); }

namespace {

void collectFocusable(const TContainer& container, std::vector<TControl*>& into) {
  for (TControl* control : container.Children()) {
    if (takesFocus(*control)) into.push_back(control);
    collectFocusable(*control, into);
  }
}

}  // namespace

std::vector<TControl*> tabRing(const TContainer& container) {
  std::vector<TControl*> ring;
  collectFocusable(container, ring);
  // stable_sort keeps collection order, parent before child, among equal TabOrder values.
  std::stable_sort(ring.begin(), ring.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
  return ring;
}

TControl* nextInTabRing(std::span<TControl* const> ring, const TControl* from, bool forward,
                        const std::function<bool(const TControl&)>& ready) {
  const std::size_t count = ring.size();
  const auto at = std::find(ring.begin(), ring.end(), from);
  // From outside the ring, the first step lands on the first (or last) control.
  std::size_t index =
      at == ring.end() ? (forward ? count - 1 : 0) : static_cast<std::size_t>(at - ring.begin());
  for (std::size_t step = 0; step < count; ++step) {
    // Adding count-1 steps back one without unsigned underflow. The loop visits every slot once,
    // `from` last, so `from` itself is returned when it is the only ready control.
    index = (index + (forward ? 1 : count - 1)) % count;
    if (ready(*ring[index])) return ring[index];
  }
  return nullptr;
}

std::optional<bool> tabDirection(Word key, TShiftState shift) {
  if (key != vkTab || shift.Contains(TShiftStateItem::ssCtrl) ||
      shift.Contains(TShiftStateItem::ssAlt)) {
    return std::nullopt;
  }
  return !shift.Contains(TShiftStateItem::ssShift);
}

bool isButtonKey(Word key) { return key == vkSpace || key == vkReturn; }

bool activatesButton(Word key, TShiftState shift) {
  using enum TShiftStateItem;
  // Unlike tabDirection, this also refuses Command.
  return isButtonKey(key) && !shift.Contains(ssShift) && !shift.Contains(ssCtrl) &&
         !shift.Contains(ssAlt) && !shift.Contains(ssCommand);
}

}  // namespace shell
