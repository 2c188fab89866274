// The table of shell behaviours (tests/support/shell_behaviours.json), run against the Qt shell:
// every row as the window system would hand its input in, judged on the model and the widgets.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Unit1.h"
#include "form_window.h"
#include "rules.h"
#include "shell_behaviours.h"
#include "shown_window.h"
#include "table_forms.h"

namespace {

using behaviours::ArrowPart;

// A key as the tests must send it to Qt: its key code, the text its event carries, and whether the
// keypad modifier has to be added.
struct QtKey {
  Qt::Key key;
  const char* text;
  bool keypad;
};

// Looks a table key name up in a fixed list by linear search; an unknown name records a non-fatal
// failure and returns Key_unknown with no text, so the test goes on and fails on its later checks.
QtKey qtKey(const std::string& name) {
  static const std::pair<const char*, QtKey> keys[] = {
      {"Up", {Qt::Key_Up, "", false}},
      {"KeypadUp", {Qt::Key_Up, "", true}},
      {"Down", {Qt::Key_Down, "", false}},
      {"Left", {Qt::Key_Left, "", false}},
      {"Right", {Qt::Key_Right, "", false}},
      {"PageUp", {Qt::Key_PageUp, "", false}},
      {"Escape", {Qt::Key_Escape, "\x1b", false}},
      {"Space", {Qt::Key_Space, " ", false}},
      {"Return", {Qt::Key_Return, "\r", false}},
      {"KeypadEnter", {Qt::Key_Enter, "\r", true}},
      {"W", {Qt::Key_W, "w", false}},
      {"T", {Qt::Key_T, "t", false}},
      {"X", {Qt::Key_X, "x", false}},
      {"Digit8", {Qt::Key_8, "8", false}},
  };
  for (const auto& [keyName, key] : keys) {
    if (name == keyName) return key;
  }
  // ADD_FAILURE, not ASSERT, because gtest's fatal assertions only work in functions returning
  // void.
  ADD_FAILURE() << "no Qt key for " << name;
  return {Qt::Key_unknown, "", false};
}

// Only the held keys named in the row are turned into modifiers; the keypad modifier comes from
// the key itself, in pressAndHold.
Qt::KeyboardModifiers qtModifiers(const behaviours::KeyRow& row) {
  Qt::KeyboardModifiers modifiers;
  if (behaviours::holds(row, "Shift")) modifiers |= Qt::ShiftModifier;
  if (behaviours::holds(row, "Ctrl")) modifiers |= Qt::ControlModifier;
  if (behaviours::holds(row, "Alt")) modifiers |= Qt::AltModifier;
  if (behaviours::holds(row, "Meta")) modifiers |= Qt::MetaModifier;
  return modifiers;
}

// Every key-down to the widget that holds the keyboard, as the window system delivers it, the
// repeats flagged as auto-repeats, then one release.
void pressAndHold(QWidget& window, const std::string& name, Qt::KeyboardModifiers modifiers,
                  int repeats) {
  const QtKey key = qtKey(name);
  // Keypad-ness belongs to the key: "KeypadUp" sends Key_Up with KeypadModifier.
  if (key.keypad) modifiers |= Qt::KeypadModifier;
  // The events go to the focus widget, or to the window when nothing holds focus, which is where
  // the window system would deliver them.
  QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
  // repeats + 1 presses: with repeats 2, three KeyPress events go out, the first with autorepeat
  // false and the other two true.
  for (int i = 0; i <= repeats; ++i) {
    QKeyEvent press(QEvent::KeyPress, key.key, modifiers, QString::fromLatin1(key.text), i > 0);
    QApplication::sendEvent(target, &press);
  }
  // A single release after all the presses, as for a key held down.
  QKeyEvent release(QEvent::KeyRelease, key.key, modifiers, QString::fromLatin1(key.text));
  QApplication::sendEvent(target, &release);
}

// A window over a form of the table's, shown and active.
template <class Form>
class TableWindow {
 public:
  // Activation may not be immediate, so tests call ready() before sending any input.
  TableWindow() {
    window.show();
    window.activateWindow();
  }
  ::testing::AssertionResult ready() {
    // Returns an AssertionResult so a caller's ASSERT_TRUE reports "inactive" as the reason.
    if (!QTest::qWaitForWindowActive(&window)) return ::testing::AssertionFailure() << "inactive";
    return ::testing::AssertionSuccess();
  }
  // Finds a form component by Name; null when no component has that name or it is not a TControl.
  const TControl* control(const std::string& name) const {
    for (const auto& component : form.Components()) {
      if (component->Name == name) return dynamic_cast<const TControl*>(component.get());
    }
    return nullptr;
  }
  // A click as the window system hands it in: to the widget under the point.
  void clickAt(QPoint at) {
    // childAt gives the deepest child under the point; the click goes to it with the point mapped
    // into its own coordinates, and a point over no child fails the test.
    QWidget* under = window.childAt(at);
    ASSERT_NE(under, nullptr) << at.x() << "," << at.y();
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
  }
  // Clicks the centre of the control's shown rectangle; an unknown name or nothing under that
  // centre fails the test.
  void clickOn(const std::string& name) {
    const TControl* clicked = control(name);
    ASSERT_NE(clicked, nullptr) << name;
    const QPoint at = window.shownRect(*clicked).center();
    QWidget* under = window.childAt(at);
    ASSERT_NE(under, nullptr) << name;
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
  }
  // The control whose view holds the keyboard, "" for none.
  std::string focused() const {
    // Only buttons count: no focus, or focus on the view of a control that is not a TButton, gives
    // "".
    const QWidget* holder = QApplication::focusWidget();
    for (const auto& component : form.Components()) {
      const auto* shown = dynamic_cast<const TControl*>(component.get());
      if (shown != nullptr && holder != nullptr && window.viewOf(*shown) == holder &&
          dynamic_cast<const TButton*>(shown) != nullptr) {
        return shown->Name;
      }
    }
    return "";
  }

  // Declared before window because members initialise in declaration order and the window is built
  // from the form.
  Form form{nullptr};
  shell::FormWindow window{form};
};

// Keys on the game's form.
class KeyTable : public skyhop::test::ShownWindow<>,
                 public ::testing::WithParamInterface<behaviours::KeyRow> {};

// Optionally focuses the button first, presses the row's key with its modifiers and repeats, then
// checks Image8 rose by flaps steps in model and view and that focus stayed put: flaps 2 expects
// BirdTop - 2 * FlapStep.
TEST_P(KeyTable, FlapsAsTheTableSays) {
  const behaviours::KeyRow& row = GetParam();
  QWidget* button = window.viewOf(*form.Button1);
  if (row.focus == "button") {
    button->setFocus();
    ASSERT_EQ(window.focusWidget(), button);
  }
  pressAndHold(window, row.key, qtModifiers(row), row.repeats);
  const float expected = rules::BirdTop - static_cast<float>(row.flaps * rules::FlapStep);
  EXPECT_EQ(form.Image8->Position.Y, expected);
  // The view's y must equal the model value truncated to an int.
  EXPECT_EQ(window.shownRect(*form.Image8).y(), static_cast<int>(expected)) << "the view";
  EXPECT_EQ(button->hasFocus(), row.focus == "button") << "the focus moved";
}

// One test per row, named by the row's name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyTable, ::testing::ValuesIn(behaviours::keyRows),
                         [](const auto& info) { return info.param.name; });

class FocusTable : public ::testing::TestWithParam<behaviours::FocusRow> {};

// Runs the row's steps in order on one window, checking after each which button holds focus.
TEST_P(FocusTable, GoesWhereTheTableSays) {
  TableWindow<behaviours::TControlsForm> shown;
  ASSERT_TRUE(shown.ready());
  int step = 0;
  for (const behaviours::FocusStep& each : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++step) + ": " + each.action + " " + each.target);
    if (each.action == "Tab") {
      // Sent to the QWindow rather than a widget, so Qt's own delivery decides where Tab moves
      // focus.
      QTest::keyClick(shown.window.windowHandle(), Qt::Key_Tab);
    } else if (each.action == "ShiftTab") {
      // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
      QTest::keyClick(shown.window.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
      // Any action other than Tab, ShiftTab or Click stops the test as a malformed row.
      ASSERT_EQ(each.action, "Click");
      shown.clickAt({each.at[0], each.at[1]});
    }
    EXPECT_EQ(shown.focused(), each.focused);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FocusTable, ::testing::ValuesIn(behaviours::focusRows),
                         [](const auto& info) { return info.param.name; });

class FailureTable : public ::testing::TestWithParam<behaviours::FailureRow> {};

// Feeds the row's events to a form whose handlers fail, then checks the stderr lines starting
// "skyhop:" equal the row's reports exactly, the labels show what the handlers set before failing,
// and the window is still visible.
TEST_P(FailureTable, IsReportedOnceAndPlayGoesOn) {
  const behaviours::FailureRow& row = GetParam();
  TableWindow<behaviours::TFailingForm> shown;
  ASSERT_TRUE(shown.ready());
  // The clock is the test's: only the ticks it fires come.
  shown.form.Timer1->Interval = 24 * 3600 * 1000;
  shown.window.startTimers();
  // Exactly one timer, so front() below is the only one there is.
  ASSERT_EQ(shown.window.timers().size(), 1u);
  ::testing::internal::CaptureStderr();
  for (const std::string& event : row.events) {
    if (event == "Click") {
      shown.clickOn("Button1");
    } else if (event == "Tick") {
      // Emits the timer's timeout signal by name, as if its interval had passed.
      QMetaObject::invokeMethod(shown.window.timers().front(), "timeout");
    } else {
      // Any other event is a key name, clicked once without modifiers; its keypad flag is not used
      // here.
      const QtKey key = qtKey(event);
      QTest::keyClick(shown.window.windowHandle(), key.key);
    }
  }
  std::istringstream reported(::testing::internal::GetCapturedStderr());
  std::vector<std::string> reports;
  for (std::string line; std::getline(reported, line);) {
    // rfind at position 0 is a prefix test; all other stderr lines are ignored.
    if (line.rfind("skyhop:", 0) == 0) reports.push_back(line);
  }
  EXPECT_EQ(reports, row.reports);
  std::vector<std::string> texts;
  for (const TLabel* label : {shown.form.Label1, shown.form.Label2, shown.form.Label3}) {
    // Reads the text the user sees, from each label's QLabel view.
    texts.push_back(qobject_cast<QLabel*>(shown.window.viewOf(*label))->text().toStdString());
  }
  EXPECT_EQ(texts, row.shown) << "what the handlers did before they failed is shown";
  EXPECT_TRUE(shown.window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, FailureTable, ::testing::ValuesIn(behaviours::failureRows),
                         [](const auto& info) { return info.param.name; });

class NameTable : public skyhop::test::ShownWindow<>,
                  public ::testing::WithParamInterface<behaviours::NameRow> {};

// Finds the row's control among Button1, Label1 and Label2 by Name; its hint must be both the
// tooltip and the accessible name.
TEST_P(NameTable, HintIsTheTooltipAndTheAccessibleName) {
  const behaviours::NameRow& row = GetParam();
  const TControl* control = nullptr;
  for (const TControl* each :
       {static_cast<const TControl*>(form.Button1), static_cast<const TControl*>(form.Label1),
        static_cast<const TControl*>(form.Label2)}) {
    if (each->Name == row.control) control = each;
  }
  ASSERT_NE(control, nullptr) << row.control;
  QWidget* view = window.viewOf(*control);
  EXPECT_EQ(view->toolTip().toStdString(), row.hint);
  // Qt returns null when no accessible interface exists for the widget, hence the assert before
  // use.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text(QAccessible::Name).toStdString(), row.hint);
  // Role must be Button when the row says "button", StaticText for any other role.
  EXPECT_EQ(read->role(), row.role == "button" ? QAccessible::Button : QAccessible::StaticText);
}

INSTANTIATE_TEST_SUITE_P(Table, NameTable, ::testing::ValuesIn(behaviours::nameRows),
                         [](const auto& info) { return info.param.control; });

class ArrowTable : public ::testing::TestWithParam<behaviours::ArrowRow> {};

// Pixel by pixel over the arrow's square: well inside the outline the arrow's colour at its
// alpha over what is behind the button, well outside only what is behind it. No exact pixels on
// the outline, which is antialiased.
TEST_P(ArrowTable, IsTheShapeInTheColourAndAlphaTheTableSays) {
  const behaviours::ArrowRow& arrow = GetParam();
  TableWindow<behaviours::TControlsForm> shown;
  ASSERT_TRUE(shown.ready());
  const TControl* button = shown.control(arrow.control);
  ASSERT_NE(button, nullptr);
  const QImage frame = shown.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect rect = shown.window.shownRect(*button);
  // The background is sampled two pixels in from the button's top-left corner, which must lie
  // outside the arrow.
  const QRgb background = frame.pixel(rect.left() + 2, rect.top() + 2);
  // Kept as doubles so odd sizes keep the half pixel: width 25 at x 10 puts the centre at 22.5.
  const double centreX = rect.x() + rect.width() / 2.0, centreY = rect.y() + rect.height() / 2.0;
  int inside = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      // Each pixel is judged at its own centre, hence the 0.5, relative to the button's centre.
      const ArrowPart part = behaviours::arrowPartAt(arrow, x + 0.5 - centreX, y + 0.5 - centreY);
      if (part == ArrowPart::Edge) continue;
      const QRgb pixel = frame.pixel(x, y);
      const bool in = part == ArrowPart::Inside;
      inside += in ? 1 : 0;
      // Outside, alpha 0 makes the same blend give the background alone.
      const int alpha = in ? arrow.alpha : 0;
      const double expected[] = {behaviours::arrowOver(arrow.red, alpha, qRed(background)),
                                 behaviours::arrowOver(arrow.green, alpha, qGreen(background)),
                                 behaviours::arrowOver(arrow.blue, alpha, qBlue(background))};
      const int got[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
      for (int c = 0; c < 3; ++c) {
        // Three levels per channel absorb rounding in the blend; ASSERT stops at the first bad
        // pixel rather than flooding the log.
        ASSERT_LE(std::abs(got[c] - expected[c]), 3.0)
            << (in ? "inside" : "outside") << " the arrow at " << x << "," << y << ", channel " << c
            << ": " << got[c] << " for " << expected[c];
      }
    }
  }
  // Stops the check passing when nearly every pixel is an edge or outside the arrow.
  EXPECT_GT(inside, 40) << "too few pixels well inside the arrow";
}

INSTANTIATE_TEST_SUITE_P(Table, ArrowTable, ::testing::ValuesIn(behaviours::arrowRows),
                         [](const auto& info) { return info.param.name; });

// The window system can frame a window after its last resize (a window manager does, after the
// window is shown): the model still holds the client width then. A handler must see the outer
// width, frame included, as the window system says it at that event.
TEST(OuterWidth, AHandlerSeesTheFrameWiderThanTheClient) {
  TableWindow<behaviours::TControlsForm> shown;
  ASSERT_TRUE(shown.ready());
  float seen = 0;
  // Records Width as the handler sees it at the key event, not afterwards.
  shown.form.OnKeyDown = [&](TObject*, Word&, WideChar&, TShiftState) {
    seen = static_cast<float>(shown.form.Width);
  };
  // The premise: without a frame on the offscreen platform the comparison below would prove
  // nothing.
  ASSERT_GT(shown.window.frameGeometry().width(), shown.form.ClientWidth)
      << "the offscreen platform's window has a frame";
  // Puts the model back at the client width, standing for a frame added after the last resize.
  shown.form.Width = shown.form.ClientWidth;  // framed since the last resize
  // Goes through the shell's normal key path so OnKeyDown runs.
  QTest::keyClick(shown.window.windowHandle(), Qt::Key_X);
  // The handler must have seen the full frame width Qt reports, not the client width set above.
  EXPECT_EQ(seen, static_cast<float>(shown.window.frameGeometry().width()));
}

}  // namespace
