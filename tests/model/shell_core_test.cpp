// The rules every shell takes from the shell core: how an event runs, which view each kind of
// control gets, which timers run, where Tab takes the focus and which keys click the button.

#include "shell_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using shell::activatesButton;
using shell::nextInTabRing;
using shell::tabDirection;
using shell::tabRing;
using enum TShiftStateItem;

// Makes a control owned by parent, sets parent as its parent and gives it a tab order, -1 unless
// one is given.
template <class T>
T* place(TContainer& parent, const char* name, int tabOrder = -1) {
  T* control = parent.CreateComponent<T>(name);
  control->SetParent(parent);
  control->TabOrder = tabOrder;
  return control;
}

// A null entry shows as "none", so the result can be compared as text.
std::vector<std::string> namesOf(const std::vector<TControl*>& controls) {
  std::vector<std::string> names;
  names.reserve(controls.size());
  for (const TControl* control : controls) names.push_back(control ? control->Name : "none");
  return names;
}

// Buttons out of TabOrder, two of them equal, one inside a picture, among pictures and labels.
class TabForm : public ::testing::Test {
 protected:
  // Made in the order Sky, C, Score, A, Bar, B inside Bar, then A2. A and A2 share tab order 0,
  // and the label Score has 0 too but is no button.
  TabForm() {
    place<TImage>(form, "Sky");
    c = place<TButton>(form, "C", 2);
    place<TLabel>(form, "Score", 0);
    a = place<TButton>(form, "A", 0);
    auto* bar = place<TImage>(form, "Bar");
    b = place<TButton>(*bar, "B", 1);
    a2 = place<TButton>(form, "A2", 0);
  }
  TForm form{nullptr};
  TButton *a, *a2, *b, *c;
};

TEST_F(TabForm, TheRingHoldsTheButtonsByTabOrderAndCreationOrderAmongEquals) {
  // A comes before A2 by creation order among equals; B is found inside Bar; Sky, Bar and Score
  // take no place.
  EXPECT_EQ(namesOf(tabRing(form)), (std::vector<std::string>{"A", "A2", "B", "C"}));
}

TEST_F(TabForm, TabAndShiftTabGoRoundTheReadyControlsBothWays) {
  // The ready test is passed in for each case, so one ring serves every case.
  const std::vector<TControl*> ring = tabRing(form);
  const TControl* none = nullptr;
  struct Case {
    const char* why;
    const TControl* from;
    bool forward;
    std::set<const TControl*> notReady;
    const TControl* to;
  };
  // A null start counts as outside the ring: forward takes the first and back the last. A start
  // that is no longer ready still counts from its own place. When nothing is ready the result is
  // null, never the form.
  const Case cases[] = {
      {"the next in order", a, true, {}, a2},
      {"the one before", b, false, {}, a2},
      {"from the last round to the first", c, true, {}, a},
      {"from the first back round to the last", a, false, {}, c},
      {"from outside the ring, the first", none, true, {}, a},
      {"from outside the ring back, the last", none, false, {}, c},
      {"a hidden or disabled one passed over", a, true, {a2, b}, c},
      {"passed over going back", c, false, {b, a2}, a},
      {"passed over round the end", c, true, {a}, a2},
      {"from one no longer ready, on from its place", b, true, {b}, c},
      {"the only ready one: stays there", a2, true, {a, b, c}, a2},
      {"none ready: nowhere, never the window", a, true, {a, a2, b, c}, none},
  };
  for (const Case& test : cases) {
    // Every control not listed in notReady counts as ready.
    const auto ready = [&](const TControl& control) { return !test.notReady.contains(&control); };
    const TControl* to = nextInTabRing(ring, test.from, test.forward, ready);
    EXPECT_EQ(to, test.to) << test.why << ": went to " << (to ? to->Name : "none");
  }
  // An empty ring gives null even from a null start.
  EXPECT_EQ(nextInTabRing({}, nullptr, true, [](const TControl&) { return true; }), nullptr)
      << "a form with nothing that takes the focus";
}

TEST(TabKey, TabMovesForwardShiftTabBackAndWithCtrlOrAltItIsAKeyLikeAnyOther) {
  struct Case {
    Word key = 0;
    TShiftState shift;
    std::optional<bool> forward;
  };
  // Command alongside Tab still moves forward. Ctrl or Alt, even with Shift, make it no Tab move
  // at all, and so do keys other than Tab.
  const Case cases[] = {
      {vkTab, {}, true},
      {vkTab, {ssShift}, false},
      {vkTab, {ssCommand}, true},
      {vkTab, {ssCtrl}, std::nullopt},
      {vkTab, {ssAlt}, std::nullopt},
      {vkTab, {ssShift, ssCtrl}, std::nullopt},
      {vkSpace, {}, std::nullopt},
      {vkRight, {}, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(tabDirection(test.key, test.shift), test.forward) << "key " << test.key;
  }
}

TEST(ActivationRule, SpaceAndReturnClickTheButtonOnlyWithNoneOfShiftCtrlAltAndCommand) {
  // Each single modifier and one pair of them, all of which must stop the click.
  const TShiftState modifiers[] = {{ssShift}, {ssCtrl}, {ssAlt}, {ssCommand}, {ssShift, ssAlt}};
  for (const Word key : {vkSpace, vkReturn}) {
    EXPECT_TRUE(activatesButton(key, {})) << "key " << key;
    // A mouse button held is no modifier.
    EXPECT_TRUE(activatesButton(key, {ssLeft})) << "key " << key;
    for (const TShiftState& shift : modifiers) {
      EXPECT_FALSE(activatesButton(key, shift)) << "key " << key << " with a modifier";
    }
  }
  // vkA + 'W' - 'A' is the W key, counted on from vkA. None of these click the button, and
  // isButtonKey leaves them to the form.
  for (const Word key : {vkUp, vkDown, vkTab, vkEscape, Word{vkA + 'W' - 'A'}, vkNumpad0}) {
    EXPECT_FALSE(activatesButton(key, {})) << "key " << key;
    EXPECT_FALSE(shell::isButtonKey(key)) << "key " << key << " goes on to the form";
  }
}

// Records which view the core asked for, in order.
class RecordingFactory : public shell::ViewFactory {
 public:
  // One overload per kind of control, each recording its kind and the control's name.
  void makeView(TImage& image) override { made.push_back("image " + image.Name); }
  void makeView(TLabel& label) override { made.push_back("label " + label.Name); }
  void makeView(TButton& button) override { made.push_back("button " + button.Name); }
  std::vector<std::string> made;
};

// A control of a kind that ViewFactory has no overload for.
class TEdit : public TControl {
 public:
  using TControl::TControl;
};

TEST(Views, EachKindGetsItsOwnViewInCreationOrderParentsBeforeChildren) {
  TForm form(nullptr);
  auto* sky = place<TImage>(form, "Sky");
  place<TButton>(*sky, "Flap");
  place<TLabel>(*sky, "Score");
  place<TImage>(form, "Bird");
  RecordingFactory factory;
  // Children come right after their parent: Flap and Score inside Sky come before Bird.
  shell::createViews(form, factory);
  EXPECT_EQ(factory.made,
            (std::vector<std::string>{"image Sky", "button Flap", "label Score", "image Bird"}));
}

TEST(Views, AControlOfAnotherKindIsRefusedByName) {
  TForm form(nullptr);
  place<TLabel>(form, "Score");
  place<TEdit>(form, "Edit1");
  RecordingFactory factory;
  // The first control of an unknown kind must stop createViews with a logic_error naming it.
  try {
    shell::createViews(form, factory);
    FAIL() << "an edit box was given a view";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("Edit1"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("no view for its kind"), std::string::npos)
        << error.what();
  }
}

TEST(Timers, OnlyEnabledOnesWithAnIntervalAndAHandlerRunInCreationOrder) {
  TForm form(nullptr);
  // Makes a timer owned by the form, with a handler that does nothing only when asked for one.
  const auto timer = [&](const char* name, bool enabled, unsigned interval, bool handler) {
    auto* made = form.CreateComponent<TTimer>(name);
    made->Enabled = enabled;
    made->Interval = interval;
    if (handler) made->OnTimer = [](TObject*) {};
    return made;
  };
  timer("Off", false, 1000, true);
  timer("Fast", true, 1, true);
  timer("NoInterval", true, 0, true);
  // A label among the timers, which runningTimers must pass over.
  place<TLabel>(form, "Score");
  timer("NoHandler", true, 1000, false);
  timer("Slow", true, 5000, true);
  std::vector<std::string> running;
  for (const TTimer* each : shell::runningTimers(form)) running.push_back(each->Name);
  // Off is disabled, NoInterval has a zero interval and NoHandler has no OnTimer, so only Fast and
  // Slow run, kept in creation order whatever their intervals.
  EXPECT_EQ(running, (std::vector<std::string>{"Fast", "Slow"}));
}

// A shell whose window frame is wider than its client area, that records what the core asks of
// it.
class FakeShell : public shell::EventDispatch {
 public:
  // frameWidth stands for the window's outer width; syncs and reports record what the core asked
  // of the shell.
  explicit FakeShell(TForm& form) : EventDispatch(form) {}
  int frameWidth = 0;
  int syncs = 0;
  std::vector<std::string> reports;

 protected:
  // Dispatch reads this width into the form's Width before the handler runs.
  int outerWidth() const override { return frameWidth; }
  void syncFromModel() override { ++syncs; }
  void report(const std::string& line) override { reports.push_back(line); }
};

class Dispatch : public ::testing::Test {
 protected:
  // Width starts at the client width, 378, and the frame is 394, so a handler that sees 394 proves
  // dispatch wrote it.
  Dispatch() {
    form.Name = "Form1";
    form.SetClientSize(378, 480);
    form.Width = 378;
    button = place<TButton>(form, "Button1");
    timer = form.CreateComponent<TTimer>("Timer1");
    shell.frameWidth = 394;
  }
  TForm form{nullptr};
  TButton* button;
  TTimer* timer;
  FakeShell shell{form};
};

// The handler sees 394 and no sync yet; the one sync comes after it returns.
TEST_F(Dispatch, TheHandlerSeesTheOuterWidthOfNowAndTheViewsCatchUpAfterIt) {
  int seenWidth = 0, syncsBefore = -1;
  shell.dispatch("tick", [&] {
    seenWidth = form.Width;
    syncsBefore = shell.syncs;
  });
  EXPECT_EQ(seenWidth, 394);
  EXPECT_EQ(syncsBefore, 0);
  EXPECT_EQ(shell.syncs, 1);
  EXPECT_TRUE(shell.reports.empty());
}

// A std exception is reported by its what(), and any other throw as "unknown exception". Each line
// names the component and the event, and a sync follows all the same.
TEST_F(Dispatch, AFailingHandlerIsReportedOnceByNameAndWhatItChangedIsShown) {
  struct Case {
    std::function<void()> run;
    const char* line;
  };
  // The text changes before the throw, so the views must show the change that was made.
  button->OnClick = [](TObject* sender) {
    static_cast<TButton*>(sender)->Text = "pressed";
    throw std::runtime_error("no room");
  };
  timer->OnTimer = [](TObject*) { throw 42; };
  form.OnKeyDown = [](TObject*, Word&, WideChar&, TShiftState) { throw std::out_of_range("key"); };
  const Case cases[] = {
      {[&] { shell.click(*button); }, "skyhop: Button1.OnClick failed: no room"},
      {[&] { shell.tick(*timer); }, "skyhop: Timer1.OnTimer failed: unknown exception"},
      {[&] { shell.keyDown(vkUp, 0, {}); }, "skyhop: Form1.OnKeyDown failed: key"},
  };
  for (const Case& test : cases) {
    shell.reports.clear();
    const int syncs = shell.syncs;
    // The failure must not leave the dispatch call.
    ASSERT_NO_THROW(test.run());
    EXPECT_EQ(shell.reports, std::vector<std::string>{test.line});
    EXPECT_EQ(shell.syncs, syncs + 1) << test.line << ": the views caught up all the same";
  }
  EXPECT_EQ(button->Text, "pressed");
  // Play goes on: the next event runs as any other.
  timer->OnTimer = [this](TObject*) { button->Text = "ticked"; };
  shell.reports.clear();
  shell.tick(*timer);
  EXPECT_EQ(button->Text, "ticked");
  EXPECT_TRUE(shell.reports.empty());
}

// Click and tick pass the control itself as sender, and key-down passes the key, the character and
// the shift state through unchanged.
TEST_F(Dispatch, TheFormsEventsReachTheirHandlersWithWhatThePlatformSaid) {
  TObject* clicked = nullptr;
  TObject* ticked = nullptr;
  Word seenKey = 0;
  WideChar seenChar = 0;
  TShiftState seenShift;
  button->OnClick = [&](TObject* sender) { clicked = sender; };
  timer->OnTimer = [&](TObject* sender) { ticked = sender; };
  form.OnKeyDown = [&](TObject*, Word& key, WideChar& keyChar, TShiftState shift) {
    seenKey = key;
    seenChar = keyChar;
    seenShift = shift;
  };
  shell.click(*button);
  shell.tick(*timer);
  shell.keyDown(vkUp, u'x', {ssShift});
  EXPECT_EQ(clicked, button);
  EXPECT_EQ(ticked, timer);
  EXPECT_EQ(seenKey, vkUp);
  EXPECT_EQ(seenChar, u'x');
  EXPECT_EQ(seenShift, TShiftState({ssShift}));
  // One sync for each of the three events.
  EXPECT_EQ(shell.syncs, 3);
}

TEST_F(Dispatch, NoHandlerNoEvent) {
  // A button without OnClick and a form without OnKeyDown: nothing runs, nothing is synced.
  shell.click(*button);
  shell.keyDown(vkUp, 0, {});
  EXPECT_EQ(shell.syncs, 0);
  // A timer whose handler went after its clock started ticks without a failure.
  shell.tick(*timer);
  // Unlike the click and the key, a tick with no handler still syncs once, with no report.
  EXPECT_EQ(shell.syncs, 1);
  EXPECT_TRUE(shell.reports.empty());
}

}  // namespace
