#include "keymap.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct KeyCase {
  std::string_view code;
  std::string_view key;
  Word expected;
};

// What a KeyboardEvent says for a key (where it sits, what it means on the layout) and the code
// the form's handler gets.
constexpr KeyCase kKeys[] = {
    {"ArrowUp", "ArrowUp", vkUp},
    {"Numpad8", "ArrowUp", vkUp},  // keypad 8 without Num Lock means the Up arrow
    {"Numpad8", "8", vkNumpad0 + 8},
    {"ArrowDown", "ArrowDown", vkDown},
    {"Space", " ", vkSpace},
    {"Enter", "Enter", vkReturn},
    {"NumpadEnter", "Enter", vkReturn},
    {"KeyA", "a", vkA},
    {"KeyA", "A", vkA},
    {"KeyQ", "a", vkA},         // a French layout's A sits where a US layout has Q
    {"KeyZ", "\xC5\xBE", vkZ},  // a letter the layout makes something else of: by its place
    {"Digit1", "1", vk0 + 1},
    {"Digit1", "!", vk0 + 1},
    {"Semicolon", ";", vkSemicolon},
    {"Semicolon", ":", vkSemicolon},
    {"NumpadAdd", "+", vkAdd},
    {"F1", "F1", vkF1},
    {"F12", "F12", vkF1 + 11},
    {"F24", "F24", vkF24},
    {"", "F25", 0},
    {"ShiftLeft", "Shift", vkShift},
    {"ControlRight", "Control", vkControl},
    {"Tab", "Tab", vkTab},
    {"Escape", "Escape", vkEscape},
    {"Unidentified", "Unidentified", 0},
    {"", "", 0},
};

TEST(WebKeymap, KeyboardEventsGiveTheVirtualKeyCodesOfTheirKeys) {
  for (const KeyCase& key : kKeys) {
    EXPECT_EQ(shell::virtualKeyOf(key.code, key.key), key.expected)
        << "code " << key.code << ", key " << key.key;
  }
}

TEST(WebKeymap, KeyCharIsOneTypedUtf16UnitOrNothing) {
  EXPECT_EQ(shell::keyCharOf("a"), u'a');
  EXPECT_EQ(shell::keyCharOf(" "), u' ');
  EXPECT_EQ(shell::keyCharOf("\xC3\xA9"), u'\u00E9');      // é, two bytes of UTF-8
  EXPECT_EQ(shell::keyCharOf("\xE2\x82\xAC"), u'\u20AC');  // €, three
  EXPECT_EQ(shell::keyCharOf("\xF0\x9F\x98\x80"), 0);      // beyond one UTF-16 unit
  EXPECT_EQ(shell::keyCharOf("ArrowUp"), 0);               // a named key types nothing
  EXPECT_EQ(shell::keyCharOf("\x7F"), 0);
  EXPECT_EQ(shell::keyCharOf("\xC3"), 0);  // cut short
  EXPECT_EQ(shell::keyCharOf(""), 0);
}

TEST(WebKeymap, ModifierBitsBecomeTheShiftState) {
  EXPECT_TRUE(shell::shiftStateOf(0).Empty());
  const TShiftState all =
      shell::shiftStateOf(shell::kShiftKey | shell::kCtrlKey | shell::kAltKey | shell::kMetaKey);
  EXPECT_EQ(all, (TShiftState{TShiftStateItem::ssShift, TShiftStateItem::ssCtrl,
                              TShiftStateItem::ssAlt, TShiftStateItem::ssCommand}));
  EXPECT_EQ(shell::shiftStateOf(shell::kAltKey), TShiftState{TShiftStateItem::ssAlt});
}

}  // namespace
