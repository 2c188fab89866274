#pragma once
// The real window over a form, shown on the platform the test runs on (offscreen unless told
// otherwise), as the window, robustness and display-scale suites use it.

#include <gtest/gtest.h>

#include <QRect>
#include <QTest>
#include <QWidget>
#include <string>

#include "Unit1.h"
#include "form_window.h"

namespace skyhop::test {

// "x,y wxh", for failure messages.
std::string describe(const QRect& rect);

// Where a control must show in the window: its whole-unit geometry offset by its parents', a
// negative extent shown as nothing.
QRect expectedGeometry(const TControl& control);

// Empty when every control's widget stands where its control is and every label shows its text;
// else what the first one out of place shows.
std::string widgetsAwayFromModel(const TForm& form, const shell::FormWindow& window);

template <class Form = TForm1>
class ShownWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWidget* view(const TControl& control) const { return window.viewOf(control); }

  // Ticks through the same dispatch as the window's own clocks.
  void fallTick() {
    window.dispatch("Timer1.OnTimer", [this] { form.Timer1->OnTimer(form.Timer1); });
  }
  void scrollTick() {
    window.dispatch("Timer2.OnTimer", [this] { form.Timer2->OnTimer(form.Timer2); });
  }

  std::string widgetsAwayFromModel() const { return test::widgetsAwayFromModel(form, window); }
  ::testing::AssertionResult widgetsMatchModel() const {
    const std::string away = widgetsAwayFromModel();
    if (away.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << away;
  }

  Form form{nullptr};
  shell::FormWindow window{form};
};

}  // namespace skyhop::test
