/*
 * Tests that a flap lifts the bird by rules::FlapStep from rules::BirdTop. Among the keys tried,
 * only the Up arrow lifts it, whatever the modifiers. A button click matches a key press, and
 * flaps add up. A Timer1 tick then lowers the bird by FallStep, while a Timer2 tick leaves it
 * where it is. Each test builds its own form, so every bird starts at BirdTop.
 */
#include <gtest/gtest.h>

#include "Unit1.h"
#include "rules.h"

namespace {

using enum TShiftStateItem;

// lift is the rise expected from one key press; zero means the bird must stay at BirdTop.
struct KeyCase {
  Word key = 0;
  WideChar keyChar = 0;
  TShiftState shift;
  float lift = 0;
};

TEST(Flap, UpArrowLiftsWhateverTheModifiersAndNoOtherKeyDoes) {
  // clang-format off
  const KeyCase cases[] = {
      {vkUp, 0, {}, rules::FlapStep},
      {vkUp, 0, {ssShift}, rules::FlapStep},
      {vkUp, 0, {ssCtrl, ssAlt, ssShift}, rules::FlapStep},
      {vkUp, u'x', {}, rules::FlapStep},
      {vkDown, 0, {}, 0},
      {vkSpace, u' ', {}, 0},
      {vkReturn, 0, {}, 0},
      {vkA, u'a', {}, 0},
      {vk0 + 8, u'8', {ssShift}, 0},  // 38 is the Up arrow's code, not '8' (0x38)
      {0, u'&', {ssShift}, 0},        // '&' is character 38, not key 38
      {0, 0, {}, 0},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    // A fresh form per case, so one case's lift never carries into the next case's expected
    // height.
    TForm1 form(nullptr);
    // Local copies are passed so the checks below can see whether the handler wrote to them.
    Word key = c.key;
    WideChar keyChar = c.keyChar;
    form.OnKeyDown(&form, key, keyChar, c.shift);
    EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - c.lift) << "key " << c.key;
    EXPECT_EQ(key, c.key) << "the handler leaves Key alone";
    EXPECT_EQ(keyChar, c.keyChar) << "the handler leaves KeyChar alone";
  }
}

TEST(Flap, ButtonClickLiftsLikeTheUpArrow) {
  TForm1 clicked(nullptr);
  TForm1 pressed(nullptr);
  // Goes through the button's OnClick event, so this also checks that the click handler is
  // attached to the button.
  clicked.Button1->OnClick(clicked.Button1);
  Word key = vkUp;
  WideChar keyChar = 0;
  pressed.FormKeyDown(&pressed, key, keyChar, {});
  EXPECT_EQ(clicked.Image8->Position.Y, rules::BirdTop - rules::FlapStep);
  EXPECT_EQ(clicked.Image8->Position.Y, pressed.Image8->Position.Y);
  EXPECT_EQ(clicked.Image8->Position.X, rules::BirdLeft);
}

TEST(Flap, TenFlapsLiftTenStepsAndAFallTickLowersOne) {
  TForm1 form(nullptr);
  for (int i = 0; i < 10; ++i) {
    Word key = vkUp;
    WideChar keyChar = 0;
    form.FormKeyDown(&form, key, keyChar, {});
  }
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - 10 * rules::FlapStep);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - 10 * rules::FlapStep + rules::FallStep);
}

TEST(Flap, BirdCanBeLiftedAboveTheWindowWithoutLimit) {
  TForm1 form(nullptr);
  for (int i = 0; i < 1000; ++i) form.Button1Click(form.Button1);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - 1000 * rules::FlapStep);
  // Nothing brings it back but the fall ticks.
  form.Timer2Timer(form.Timer2);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - 1000 * rules::FlapStep);
}

}  // namespace
