#pragma once
// What every shell does the same way, whatever its window system: how an event reaches the
// model, which view each kind of control gets, which timers run, where Tab takes the focus, and
// which keys click the focused button. A shell supplies only what its platform decides: the
// form's outer width, how its views catch up with the model, and where a report goes.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"

namespace shell {

// Runs the form's handlers as events. Every event goes the same way: the window system's outer
// width into the model, the one handler, then every view brought up to date from the model. An
// exception the handler lets out is reported once ("skyhop: NAME failed: MESSAGE") and
// swallowed, so that it never unwinds through the window system and play goes on; the views
// still show what the handler changed before it failed.
class EventDispatch {
 public:
  explicit EventDispatch(TForm& form) : form_(form) {}
  EventDispatch(const EventDispatch&) = delete;
  EventDispatch& operator=(const EventDispatch&) = delete;

  // Runs `handler` as one event; `what` names it in a report.
  void dispatch(std::string_view what, const std::function<void()>& handler);
  // Runs `handler`, reporting what it lets out; whether it completed.
  bool callHandler(std::string_view what, const std::function<void()>& handler) noexcept;

  // The form's own events, each named in a report by its component and handler.
  void click(TButton& button);  // nothing at all when the button has no OnClick
  void tick(TTimer& timer);
  // Nothing at all when the form has no OnKeyDown.
  void keyDown(Word key, WideChar keyChar, TShiftState shift);

 protected:
  ~EventDispatch() = default;

  // The form's outer width now, in logical units (frame included; a page has none).
  virtual int outerWidth() const = 0;
  // Brings every view up to date with its control.
  virtual void syncFromModel() = 0;
  // Puts one line where this platform's reports are read.
  virtual void report(const std::string& line) = 0;

  TForm& eventForm() const { return form_; }

 private:
  TForm& form_;
};

// The view of each kind of control a shell shows; createView() picks the one for a control.
class ViewFactory {
 public:
  virtual void makeView(TImage& image) = 0;
  virtual void makeView(TLabel& label) = 0;
  virtual void makeView(TButton& button) = 0;

 protected:
  ~ViewFactory() = default;
};

// Has the factory make the control's view. Throws std::logic_error naming the control when it
// is of a kind no shell shows.
void createView(TControl& control, ViewFactory& factory);
// The same for every control inside the container, in creation order, each before its own
// children (so that a view's parent view is there first, and later views draw on top).
void createViews(const TContainer& container, ViewFactory& factory);

// The form's timers that run, in creation order: enabled, with an interval and a handler. Read
// once, when the shell starts its clocks.
std::vector<TTimer*> runningTimers(const TComponent& form);

// Whether a control of this kind takes the focus: a button does; a picture or a label never,
// so a click on one leaves the focus where it is.
bool takesFocus(const TControl& control);
// The controls inside the container that take the focus, in Tab order: by TabOrder, creation
// order among equals.
std::vector<TControl*> tabRing(const TContainer& container);
// Where Tab (forward) or Shift+Tab (back) takes the focus from `from`: the next control of the
// ring that `ready` accepts (the shell knows which are visible and enabled), round the ring both
// ways; from none of them, the first or the last. Null when none is ready: the focus stays, and
// never goes to the window itself.
TControl* nextInTabRing(std::span<TControl* const> ring, const TControl* from, bool forward,
                        const std::function<bool(const TControl&)>& ready);
// Whether a key-down moves the focus round the ring, and which way: Tab without Ctrl or Alt,
// forward unless Shift is held.
std::optional<bool> tabDirection(Word key, TShiftState shift);

// The keys a focused button keeps from the platform's own handling of them: Space, and Return
// (the keypad's Enter included). Every other key goes on to the form.
bool isButtonKey(Word key);
// Whether a key-down on the focused button clicks it: one of its keys with none of Shift, Ctrl,
// Alt and Command held, auto-repeats included (and nothing at release). With any of them held,
// the key goes on to the form like any other.
bool activatesButton(Word key, TShiftState shift);

}  // namespace shell
