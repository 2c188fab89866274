// The table of shell behaviours (tests/support/shell_behaviours.json), run against the Win32
// shell in process: every row as the messages Windows would send, judged on the model and the
// windows.

#include <windows.h>
// After windows.h, which it needs before it.
#include <oleacc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rules.h"
#include "shell_behaviours.h"
#include "shell_fixture.h"
#include "table_forms.h"

namespace {

using behaviours::ArrowPart;
using skyhop::test::holdKeys;
using skyhop::test::keyParam;
using skyhop::test::pumpMessages;
using skyhop::test::ShellWindow;

// A virtual-key code and whether its key messages carry the extended bit that keyParam puts in
// their lParam.
struct WinKey {
  int code;
  bool extended;
};

// Looks the table's key name up by linear search; an unknown name is a non-fatal failure and gives
// code 0 without the extended bit, so the row still runs and fails visibly.
WinKey winKey(const std::string& name) {
  static const std::pair<const char*, WinKey> keys[] = {
      {"Up", {VK_UP, true}},
      // The keypad's 8 with Num Lock off: the Up arrow without the extended bit.
      {"KeypadUp", {VK_UP, false}},
      {"Down", {VK_DOWN, true}},
      {"Left", {VK_LEFT, true}},
      {"Right", {VK_RIGHT, true}},
      {"PageUp", {VK_PRIOR, true}},
      {"Escape", {VK_ESCAPE, false}},
      {"Space", {VK_SPACE, false}},
      {"Return", {VK_RETURN, false}},
      {"KeypadEnter", {VK_RETURN, true}},
      {"W", {'W', false}},
      {"T", {'T', false}},
      {"X", {'X', false}},
      {"Digit8", {'8', false}},
  };
  for (const auto& [keyName, key] : keys) {
    if (name == keyName) return key;
  }
  ADD_FAILURE() << "no virtual key for " << name;
  return {0, false};
}

// Maps the modifiers the row names to virtual keys, always in the order Shift, Ctrl, Alt, Meta;
// Meta becomes the left Windows key, and a row naming none holds nothing.
std::vector<int> heldKeys(const behaviours::KeyRow& row) {
  std::vector<int> held;
  if (behaviours::holds(row, "Shift")) held.push_back(VK_SHIFT);
  if (behaviours::holds(row, "Ctrl")) held.push_back(VK_CONTROL);
  if (behaviours::holds(row, "Alt")) held.push_back(VK_MENU);
  if (behaviours::holds(row, "Meta")) held.push_back(VK_LWIN);
  return held;
}

// Builds the whole keyboard state from scratch, so every key not listed is up; 0x80 is the down
// bit. Shift, Ctrl and Alt are also set on their left-hand keys, so a read of either the generic
// or the sided key sees them held.
void hold(const std::vector<int>& keys) {
  BYTE state[256] = {};
  for (const int key : keys) {
    state[key] = 0x80;
    if (key == VK_SHIFT) state[VK_LSHIFT] = 0x80;
    if (key == VK_CONTROL) state[VK_LCONTROL] = 0x80;
    if (key == VK_MENU) state[VK_LMENU] = 0x80;
  }
  SetKeyboardState(state);
}

// Every key-down to the window that holds the keyboard, as Windows sends them (with Alt and no
// Ctrl a system key, its context bit set), the repeats marked as down before, then the release.
void pressAndHold(const std::string& name, const std::vector<int>& held, int repeats) {
  // Alt without Ctrl is a system key: held {VK_MENU} sends WM_SYSKEYDOWN with context bit 29,
  // while {VK_MENU, VK_CONTROL} sends plain WM_KEYDOWN with no context bit.
  const WinKey key = winKey(name);
  bool alt = false, ctrl = false;
  for (const int each : held) {
    alt = alt || each == VK_MENU;
    ctrl = ctrl || each == VK_CONTROL;
  }
  const bool system = alt && !ctrl;
  const LPARAM context = system ? LPARAM{1} << 29 : 0;
  hold(held);
  // repeats + 1 key-downs, only the first not marked as down before; repeats 2 gives three downs.
  // GetFocus is asked each time, so a down that moves the focus sends the next to the new holder.
  for (int i = 0; i <= repeats; ++i) {
    SendMessageW(GetFocus(), system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(key.code),
                 keyParam(key.code, key.extended, i > 0) | context);
  }
  SendMessageW(GetFocus(), system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(key.code),
               keyParam(key.code, key.extended, true, true) | context);
  // The modifiers are let go before the queue is pumped, so whatever the pump delivers reads no
  // key held.
  holdKeys({});
  pumpMessages();
}

// A window over a form of the table's, shown and holding the keyboard.
template <class Form>
class TableWindow {
 public:
  // The keyboard state is cleared before the window exists, and the window is brought to the
  // foreground so that GetFocus in this thread finds it; the pump delivers the activation and
  // focus messages before the test acts.
  TableWindow() {
    holdKeys({});
    shell = std::make_unique<shell::FormWindow>(form);
    shell->show(SW_SHOWNORMAL);
    SetForegroundWindow(shell->handle());
    pumpMessages();
  }
  // The window goes before the form, and the pump handles what its destruction left queued.
  ~TableWindow() {
    holdKeys({});
    shell.reset();
    pumpMessages();
  }
  TableWindow(const TableWindow&) = delete;
  TableWindow& operator=(const TableWindow&) = delete;

  // First component with that name wins; null when none has it or when it is not a TControl.
  const TControl* control(const std::string& name) const {
    for (const auto& component : form.Components()) {
      if (component->Name == name) return dynamic_cast<const TControl*>(component.get());
    }
    return nullptr;
  }
  // Clicks the centre of the control's shown rectangle by integer halves: {0, 448, 80, 480} gives
  // (40, 464). An unknown name fails fatally and returns from this helper only.
  void clickOn(const std::string& name) {
    const TControl* clicked = control(name);
    ASSERT_NE(clicked, nullptr) << name;
    const RECT rect = shell->shownRect(*clicked);
    clickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  // A left click as Windows hands it in: to the window under the point, in client coordinates.
  void clickAt(POINT at) {
    HWND form = shell->handle();
    // Invisible and transparent children are passed over; the form itself comes back when no child
    // is under the point, and null only when the point is outside the form.
    HWND under = ChildWindowFromPointEx(form, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    ASSERT_NE(under, nullptr) << at.x << "," << at.y;
    POINT local = at;
    // The point is turned into the client coordinates of the window that gets the click.
    MapWindowPoints(form, under, &local, 1);
    const LPARAM where = MAKELPARAM(local.x, local.y);
    // WM_MOUSEACTIVATE comes first, as Windows sends it before a button-down to a window under the
    // pointer.
    SendMessageW(under, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(form),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    SendMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(under, WM_LBUTTONUP, 0, where);
    pumpMessages();
  }
  void tab(bool shifted) {
    hold(shifted ? std::vector<int>{VK_SHIFT} : std::vector<int>{});
    // The key-up asks GetFocus again, so when Tab moved the focus the release goes to the new
    // holder.
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, keyParam(VK_TAB, false, false));
    SendMessageW(GetFocus(), WM_KEYUP, VK_TAB, keyParam(VK_TAB, false, true, true));
    holdKeys({});
    pumpMessages();
  }
  void press(const std::string& key) { pressAndHold(key, {}, 0); }
  // The control whose window holds the keyboard, "" for none.
  std::string focused() const {
    // The null check keeps windowless controls, whose windowOf is null, from matching when nothing
    // holds the keyboard.
    const HWND holder = GetFocus();
    for (const auto& component : form.Components()) {
      const auto* shown = dynamic_cast<const TControl*>(component.get());
      if (shown != nullptr && holder != nullptr && shell->windowOf(*shown) == holder) {
        return shown->Name;
      }
    }
    return "";
  }
  std::string textOf(const TControl& control) const {
    // ANSI text, cut to 63 characters by the buffer.
    char text[64] = {};
    GetWindowTextA(shell->windowOf(control), text, sizeof text);
    return text;
  }

  // Declared before the shell, so the form is built first and destroyed last; the window is made
  // over it.
  Form form{nullptr};
  std::unique_ptr<shell::FormWindow> shell;
};

// Keys on the game's form.
class KeyTable : public ShellWindow, public ::testing::WithParamInterface<behaviours::KeyRow> {};

TEST_P(KeyTable, FlapsAsTheTableSays) {
  const behaviours::KeyRow& row = GetParam();
  // With focus "button" the keys go to the button; otherwise they go to the form's window, which
  // holds the keyboard at start.
  if (row.focus == "button") {
    SetFocus(button());
    ASSERT_EQ(GetFocus(), button());
  }
  pressAndHold(row.key, heldKeys(row), row.repeats);
  // Each flap lifts the bird one FlapStep above BirdTop; two flaps leave it 2 * FlapStep higher.
  // The view's top is the model's Y truncated to whole pixels.
  const float expected = rules::BirdTop - static_cast<float>(row.flaps * rules::FlapStep);
  EXPECT_EQ(form.Image8->Position.Y, expected);
  EXPECT_EQ(shell->shownRect(*form.Image8).top, static_cast<LONG>(expected)) << "the view";
  EXPECT_EQ(GetFocus(), row.focus == "button" ? button() : window()) << "the focus moved";
  if (row.focus == "button") {
    EXPECT_EQ(SendMessageW(button(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "left pressed";
  }
}

// Each row's name is its test name, so row names must be unique and fit gtest's name rules.
INSTANTIATE_TEST_SUITE_P(Table, KeyTable, ::testing::ValuesIn(behaviours::keyRows),
                         [](const auto& info) { return info.param.name; });

class FocusTable : public ::testing::TestWithParam<behaviours::FocusRow> {};

TEST_P(FocusTable, GoesWhereTheTableSays) {
  // A fresh window for every row, so no focus carries over between rows.
  TableWindow<behaviours::TControlsForm> shown;
  ASSERT_EQ(GetFocus(), shown.shell->handle()) << "the window holds the keyboard at start";
  int step = 0;
  for (const behaviours::FocusStep& each : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++step) + ": " + each.action + " " + each.target);
    if (each.action == "Tab" || each.action == "ShiftTab") {
      shown.tab(each.action == "ShiftTab");
    } else {
      // Any action other than Tab, ShiftTab or Click fails the row at that step.
      ASSERT_EQ(each.action, "Click");
      shown.clickAt({each.at[0], each.at[1]});
    }
    EXPECT_EQ(shown.focused(), each.focused);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FocusTable, ::testing::ValuesIn(behaviours::focusRows),
                         [](const auto& info) { return info.param.name; });

class FailureTable : public ::testing::TestWithParam<behaviours::FailureRow> {};

TEST_P(FailureTable, IsReportedOnceAndPlayGoesOn) {
  const behaviours::FailureRow& row = GetParam();
  TableWindow<behaviours::TFailingForm> shown;
  // The clock is the test's: only the ticks it sends come.
  shown.form.Timer1->Interval = 24 * 3600 * 1000;
  shown.shell->startTimers();
  ASSERT_EQ(shown.shell->clocks().size(), 1u);
  const UINT_PTR clock = shown.shell->clocks().front().id;
  ::testing::internal::CaptureStderr();
  // Events run in the row's order: "Click" and "Tick" by name, any other word as a key name.
  for (const std::string& event : row.events) {
    if (event == "Click") {
      shown.clickOn("Button1");
    } else if (event == "Tick") {
      SendMessageW(shown.shell->handle(), WM_TIMER, clock, 0);
    } else {
      shown.press(event);
    }
  }
  std::istringstream reported(::testing::internal::GetCapturedStderr());
  std::vector<std::string> reports;
  for (std::string line; std::getline(reported, line);) {
    // CRLF output leaves a trailing carriage return; only lines starting with "skyhop:" count as
    // reports.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("skyhop:", 0) == 0) reports.push_back(line);
  }
  EXPECT_EQ(reports, row.reports);
  std::vector<std::string> texts;
  // The label texts are read from their windows, so the comparison is with what is shown, not with
  // the model.
  for (const TLabel* label : {shown.form.Label1, shown.form.Label2, shown.form.Label3}) {
    texts.push_back(shown.textOf(*label));
  }
  EXPECT_EQ(texts, row.shown) << "what the handlers did before they failed is shown";
  // A failing handler must not have closed or hidden the window.
  EXPECT_TRUE(IsWindowVisible(shown.shell->handle()));
}

INSTANTIATE_TEST_SUITE_P(Table, FailureTable, ::testing::ValuesIn(behaviours::failureRows),
                         [](const auto& info) { return info.param.name; });

class NameTable : public ShellWindow, public ::testing::WithParamInterface<behaviours::NameRow> {};

TEST_P(NameTable, HintIsTheTooltipAndTheAccessibleName) {
  const behaviours::NameRow& row = GetParam();
  const TControl* control = nullptr;
  for (const TControl* each :
       {static_cast<const TControl*>(form.Button1), static_cast<const TControl*>(form.Label1),
        static_cast<const TControl*>(form.Label2)}) {
    if (each->Name == row.control) control = each;
  }
  ASSERT_NE(control, nullptr) << row.control;
  const HWND own = shell->windowOf(*control);
  // Widened byte by byte, which holds only for ASCII hints.
  const std::wstring hint(row.hint.begin(), row.hint.end());
  EXPECT_EQ(skyhop::test::tooltipOf(window(), own), hint);
  const auto read = skyhop::test::readAccessible(own);
  EXPECT_EQ(read.name, hint);
  // Any role other than "button" is expected to read as static text.
  EXPECT_EQ(read.role, row.role == "button" ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_STATICTEXT);
}

INSTANTIATE_TEST_SUITE_P(Table, NameTable, ::testing::ValuesIn(behaviours::nameRows),
                         [](const auto& info) { return info.param.control; });

class ArrowTable : public ::testing::TestWithParam<behaviours::ArrowRow> {};

// Pixel by pixel over the button, in the composed frame: well inside the outline the arrow's
// colour at its alpha over what is behind the button, well outside only what is behind it.
TEST_P(ArrowTable, IsTheShapeInTheColourAndAlphaTheTableSays) {
  const behaviours::ArrowRow& arrow = GetParam();
  TableWindow<behaviours::TControlsForm> shown;
  // Painted before the composed frame is read, so it holds the first frame.
  UpdateWindow(shown.shell->handle());
  const TControl* button = shown.control(arrow.control);
  ASSERT_NE(button, nullptr);
  HDC frame = shown.shell->composedFrame();
  ASSERT_NE(frame, nullptr);
  const RECT rect = shown.shell->shownRect(*button);
  // Sampled two pixels in from the button's corner and taken as what is behind the button.
  const COLORREF background = GetPixel(frame, rect.left + 2, rect.top + 2);
  const double centreX = (rect.left + rect.right) / 2.0, centreY = (rect.top + rect.bottom) / 2.0;
  int inside = 0;
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    for (LONG x = rect.left; x < rect.right; ++x) {
      // Each pixel's centre, relative to the button's centre: the leftmost column gives left + 0.5
      // - centreX. Edge pixels near the outline are antialiased and are not judged.
      const ArrowPart part = behaviours::arrowPartAt(arrow, x + 0.5 - centreX, y + 0.5 - centreY);
      if (part == ArrowPart::Edge) continue;
      const COLORREF pixel = GetPixel(frame, x, y);
      const bool in = part == ArrowPart::Inside;
      inside += in ? 1 : 0;
      // Outside, alpha 0 makes arrowOver give just the background channel.
      const int alpha = in ? arrow.alpha : 0;
      const double expected[] = {behaviours::arrowOver(arrow.red, alpha, GetRValue(background)),
                                 behaviours::arrowOver(arrow.green, alpha, GetGValue(background)),
                                 behaviours::arrowOver(arrow.blue, alpha, GetBValue(background))};
      const int got[] = {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
      for (int c = 0; c < 3; ++c) {
        // Up to 3 per channel is allowed; the first pixel beyond that stops the test with its
        // place and values.
        ASSERT_LE(std::abs(got[c] - expected[c]), 3.0)
            << (in ? "inside" : "outside") << " the arrow at " << x << "," << y << ", channel " << c
            << ": " << got[c] << " for " << expected[c];
      }
    }
  }
  // More than 40 inside pixels, so a missing or tiny arrow cannot pass by having nothing to check.
  EXPECT_GT(inside, 40) << "too few pixels well inside the arrow";
}

INSTANTIATE_TEST_SUITE_P(Table, ArrowTable, ::testing::ValuesIn(behaviours::arrowRows),
                         [](const auto& info) { return info.param.name; });

// Wine's frame makes the outer width wider than the client. The model can hold a width from
// before the window was framed (or its frame changed); a handler must see the outer width as
// the window system says it at that event.
TEST(OuterWidth, AHandlerSeesTheFrameWiderThanTheClient) {
  TableWindow<behaviours::TControlsForm> shown;
  int seen = 0;
  shown.form.OnKeyDown = [&](TObject*, Word&, WideChar&, TShiftState) { seen = shown.form.Width; };
  RECT outer;
  GetWindowRect(shown.shell->handle(), &outer);
  // The device width in logical units: 120 device pixels at 192 DPI is 60.
  const int outerWidth = MulDiv(outer.right - outer.left, 96, static_cast<int>(shown.shell->dpi()));
  ASSERT_GT(outerWidth, shown.form.ClientWidth) << "the window has a frame";
  // The model is given a stale width; the handler must still see the framed outer width when X is
  // pressed.
  shown.form.Width = shown.form.ClientWidth;
  shown.press("X");
  EXPECT_EQ(seen, outerWidth);
}

}  // namespace
