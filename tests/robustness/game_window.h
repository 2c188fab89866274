#pragma once
// The real window over the game's form, shown on the offscreen platform, for the flood and storm
// tests: ticks go through the same dispatch as the window's own clocks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>

#include "Unit1.h"
#include "form_window.h"

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  void fallTick() {
    window.dispatch("Timer1.OnTimer", [this] { form.Timer1->OnTimer(form.Timer1); });
  }
  void scrollTick() {
    window.dispatch("Timer2.OnTimer", [this] { form.Timer2->OnTimer(form.Timer2); });
  }

  QWidget* view(const TControl& control) const { return window.viewOf(control); }

  // Where the widget of a control with whole-unit geometry must be; a negative extent shows as
  // nothing.
  static QRect expectedGeometry(const TControl& control) {
    const auto whole = [](float value) {
      EXPECT_EQ(value, std::floor(value)) << "not a whole unit";
      return static_cast<int>(value);
    };
    return {whole(control.Position.X), whole(control.Position.Y), std::max(0, whole(control.Width)),
            std::max(0, whole(control.Height))};
  }

  // Empty when every control's widget stands where its control is; else the first that does not.
  std::string widgetsAwayFromModel() const {
    for (const auto& component : form.Components()) {
      const auto* control = dynamic_cast<const TControl*>(component.get());
      if (control == nullptr) continue;
      const QRect shown = view(*control)->geometry();
      const QRect expected = expectedGeometry(*control);
      if (shown != expected) {
        return control->Name + " shown at " + describe(shown) + ", model " + describe(expected);
      }
    }
    return {};
  }

  static std::string describe(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
  }

  TForm1 form{nullptr};
  shell::FormWindow window{form};
};
