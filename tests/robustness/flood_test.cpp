// Floods of input through the real window, some sent one by one as the window system would, some
// queued in bursts, with clock ticks in between: every key-down or click that is a flap lifts the
// bird exactly once, and every other key moves nothing.

#include <QKeyEvent>
#include <QToolButton>
#include <random>
#include <string>
#include <vector>

#include "rules.h"
#include "shown_window.h"

namespace {

// Everything a key or click could change: the controls' geometry and the counters.
std::vector<float> geometryOf(const TForm& form) {
  std::vector<float> values;
  for (const auto& component : form.Components()) {
    if (const auto* control = dynamic_cast<const TControl*>(component.get())) {
      values.insert(values.end(),
                    {control->Position.X, control->Position.Y, control->Width, control->Height});
    }
  }
  return values;
}

class Flood : public skyhop::test::ShownWindow<> {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  QWidget* button() const { return view(*form.Button1); }

  void focus(QWidget* widget) {
    widget->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), widget);
  }

  // A fall tick every seventh input and a scroll tick every fifth, as the clocks would put them
  // between a player's key presses.
  void tickBetweenInputs() {
    ++inputs_;
    if (inputs_ % 7 == 3) {
      fallTick();
      expectedBirdY_ += rules::FallStep;
    }
    if (inputs_ % 5 == 1) scrollTick();
  }

  void flapped() { expectedBirdY_ -= rules::FlapStep; }

  ::testing::AssertionResult birdWhereExpected() const {
    const float y = form.Image8->Position.Y;
    const int shownY = window.shownRect(*form.Image8).y();
    if (y == static_cast<float>(expectedBirdY_) && shownY == static_cast<int>(expectedBirdY_)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "bird at " << y << " (shown at " << shownY << "), expected " << expectedBirdY_
           << " after " << inputs_ << " inputs";
  }

  // Holds a key down for a run of key-downs (the first one fresh, the rest auto-repeats) and
  // lets it go. Half of the runs go through the event queue as one burst.
  void holdKey(QWidget* target, Qt::Key key, int keyDowns, Qt::KeyboardModifiers modifiers,
               bool queued) {
    for (int i = 0; i < keyDowns; ++i) {
      const bool autoRepeat = i > 0;
      if (queued) {
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyPress, key, modifiers, QString(), autoRepeat));
      } else {
        QTest::simulateEvent(target, true, key, modifiers, QString(), autoRepeat);
      }
    }
    QCoreApplication::sendPostedEvents();
    QTest::simulateEvent(target, false, key, modifiers, QString(), false);
  }

  std::mt19937 random_{71};
  int inputs_ = 0;
  double expectedBirdY_ = 200;
};

TEST_F(Flood, TenThousandUpKeyDownsFlapOnceEach) {
  int sent = 0;
  while (sent < 10'000) {
    const int keyDowns = std::min<int>(1 + static_cast<int>(random_() % 40), 10'000 - sent);
    // The arrow reaches the game whichever widget holds the focus, with any modifiers.
    focus(random_() % 2 == 0 ? static_cast<QWidget*>(&window) : button());
    const auto modifiers = random_() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier;
    const bool queued = random_() % 2 == 0;
    holdKey(QApplication::focusWidget(), Qt::Key_Up, keyDowns, modifiers, queued);
    for (int i = 0; i < keyDowns; ++i) flapped();
    sent += keyDowns;
    ASSERT_TRUE(birdWhereExpected());
    tickBetweenInputs();
    ASSERT_TRUE(birdWhereExpected());
  }
  EXPECT_EQ(sent, 10'000);
}

TEST_F(Flood, ThousandClicksOnTheButtonFlapOnceEach) {
  for (int i = 0; i < 1000; ++i) {
    QTest::mouseClick(button(), Qt::LeftButton);
    flapped();
    ASSERT_TRUE(birdWhereExpected()) << "click " << i;
    tickBetweenInputs();
    ASSERT_TRUE(birdWhereExpected()) << "click " << i;
  }
  EXPECT_TRUE(button()->hasFocus());
}

TEST_F(Flood, ThousandSpaceKeyDownsOnTheFocusedButtonFlapOnceEach) {
  QTest::mouseClick(button(), Qt::LeftButton);  // a click gives it the focus
  flapped();
  ASSERT_TRUE(button()->hasFocus());
  int sent = 0;
  while (sent < 1000) {
    const int keyDowns = std::min<int>(1 + static_cast<int>(random_() % 25), 1000 - sent);
    holdKey(button(), Qt::Key_Space, keyDowns, Qt::NoModifier, random_() % 2 == 0);
    for (int i = 0; i < keyDowns; ++i) flapped();
    sent += keyDowns;
    ASSERT_TRUE(birdWhereExpected());
    tickBetweenInputs();
    ASSERT_TRUE(birdWhereExpected());
  }
}

// Every key a keyboard can report except the Up arrow: Latin-1, the named keys, the media and
// device keys, and a key Qt does not know.
std::vector<Qt::Key> keysOtherThanUp() {
  std::vector<Qt::Key> keys;
  const auto add = [&](int first, int last) {
    for (int key = first; key <= last; ++key) {
      if (key != Qt::Key_Up) keys.push_back(static_cast<Qt::Key>(key));
    }
  };
  add(Qt::Key_Space, 0xff);
  add(Qt::Key_Escape, Qt::Key_Launch0 + 30);
  add(Qt::Key_Select, Qt::Key_Select + 0x10);
  add(Qt::Key_Call, Qt::Key_Camera);
  keys.push_back(Qt::Key_unknown);
  return keys;
}

TEST_F(Flood, TenThousandOtherKeysWithEveryModifierMoveNothing) {
  const std::vector<Qt::Key> keys = keysOtherThanUp();
  constexpr Qt::KeyboardModifier kModifiers[] = {Qt::ShiftModifier,  Qt::ControlModifier,
                                                 Qt::AltModifier,    Qt::MetaModifier,
                                                 Qt::KeypadModifier, Qt::GroupSwitchModifier};
  for (int i = 0; i < 10'000; ++i) {
    Qt::KeyboardModifiers modifiers;
    for (int m = 0; m < 6; ++m) {
      if ((i & (1 << m)) != 0) modifiers |= kModifiers[m];
    }
    const Qt::Key key = keys[(i / 64 * 61 + i) % keys.size()];
    // On the focused button Space, Return and Enter without Shift, Ctrl, Alt and Meta are clicks
    // (the keypad's flag and a layout's group switch are no modifiers): not other keys.
    const bool activatesButton =
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                      Qt::MetaModifier)) == Qt::NoModifier;
    focus(i % 3 == 0 && !activatesButton ? button() : static_cast<QWidget*>(&window));

    const std::vector<float> before = geometryOf(form);
    const std::string score = form.Label1->Text;
    const std::string hits = form.Label2->Text;
    const QString text = key < 0x100 ? QString(QChar(key)) : QString();
    QTest::simulateEvent(QApplication::focusWidget(), true, key, modifiers, text, i % 4 != 0);
    QTest::simulateEvent(QApplication::focusWidget(), false, key, modifiers, text, false);
    ASSERT_EQ(geometryOf(form), before) << "key " << std::hex << key << " modifiers " << modifiers;
    ASSERT_EQ(form.Label1->Text, score);
    ASSERT_EQ(form.Label2->Text, hits);
    ASSERT_TRUE(birdWhereExpected());

    tickBetweenInputs();
    ASSERT_TRUE(birdWhereExpected());
  }
  EXPECT_EQ(widgetsAwayFromModel(), "");
}

}  // namespace
