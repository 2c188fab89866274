// Qt key events as the form's key handler sees them: Windows-style virtual-key codes, the typed
// character and the modifier set.

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "keymap.h"

namespace {

using enum TShiftStateItem;

// One row of the key table: the Qt key, modifiers and event text that go in, and the virtual-key
// code and character the form's handler must get out, where 0 stands for no code or no character.
struct KeyMapping {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  const char* text = nullptr;
  Word code = 0;
  WideChar keyChar = 0;
};

// The same Qt key can map differently by modifier: Key_Asterisk with Shift gives vk0 + 8, the
// digit-8 key code, but with the keypad modifier gives vkMultiply. Return, Escape, Tab, Backspace
// and Delete carry text in the event yet expect keyChar 0.
TEST(KeyMap, QtKeysGiveTheVirtualKeyCodesAndCharacters) {
  // clang-format off
  const KeyMapping cases[] = {
      {Qt::Key_Up, Qt::NoModifier, "", vkUp, 0},
      {Qt::Key_Up, Qt::KeypadModifier, "", vkUp, 0},  // keypad 8 without Num Lock
      {Qt::Key_Down, Qt::NoModifier, "", vkDown, 0},
      {Qt::Key_Left, Qt::NoModifier, "", vkLeft, 0},
      {Qt::Key_Right, Qt::NoModifier, "", vkRight, 0},
      {Qt::Key_A, Qt::NoModifier, "a", vkA, u'a'},
      {Qt::Key_Z, Qt::ShiftModifier, "Z", vkZ, u'Z'},
      {Qt::Key_0, Qt::NoModifier, "0", vk0, u'0'},
      {Qt::Key_9, Qt::NoModifier, "9", vk9, u'9'},
      {Qt::Key_8, Qt::KeypadModifier, "8", vk0 + 8, u'8'},
      {Qt::Key_Exclam, Qt::ShiftModifier, "!", vk0 + 1, u'!'},
      {Qt::Key_Asterisk, Qt::ShiftModifier, "*", vk0 + 8, u'*'},
      {Qt::Key_Asterisk, Qt::KeypadModifier, "*", vkMultiply, u'*'},
      {Qt::Key_Plus, Qt::KeypadModifier, "+", vkAdd, u'+'},
      {Qt::Key_Plus, Qt::ShiftModifier, "+", vkEqual, u'+'},
      {Qt::Key_F1, Qt::NoModifier, "", vkF1, 0},
      {Qt::Key_F12, Qt::NoModifier, "", vkF12, 0},
      {Qt::Key_Return, Qt::NoModifier, "\r", vkReturn, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", vkReturn, 0},
      {Qt::Key_Space, Qt::NoModifier, " ", vkSpace, u' '},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", vkEscape, 0},
      {Qt::Key_Tab, Qt::NoModifier, "\t", vkTab, 0},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", vkBack, 0},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", vkDelete, 0},
      {Qt::Key_Home, Qt::NoModifier, "", vkHome, 0},
      {Qt::Key_End, Qt::NoModifier, "", vkEnd, 0},
      {Qt::Key_PageUp, Qt::NoModifier, "", vkPrior, 0},
      {Qt::Key_PageDown, Qt::NoModifier, "", vkNext, 0},
      {Qt::Key_Shift, Qt::ShiftModifier, "", vkShift, 0},
      {Qt::Key_Control, Qt::ControlModifier, "", vkControl, 0},
      {Qt::Key_Alt, Qt::AltModifier, "", vkMenu, 0},
      {Qt::Key_Semicolon, Qt::NoModifier, ";", vkSemicolon, u';'},
      {Qt::Key_Eacute, Qt::NoModifier, "é", 0, u'é'},  // no code on a Windows-style keyboard
      {Qt::Key_unknown, Qt::NoModifier, "", 0, 0},
  };
  // clang-format on
  for (const KeyMapping& c : cases) {
    // Each row builds a real QKeyEvent, so the mapping is tested on exactly what Qt would deliver,
    // text included.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    // Names the key in any failure message, since all rows share these two expectations.
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    EXPECT_EQ(shell::virtualKeyOf(event), c.code);
    EXPECT_EQ(shell::keyCharOf(event), c.keyChar);
  }
}

// The keypad modifier alone yields an empty set, and Meta becomes ssCommand.
TEST(KeyMap, ModifiersBecomeTheShiftStateAndTheKeypadOneIsDropped) {
  EXPECT_TRUE(shell::shiftStateOf(Qt::NoModifier).Empty());
  EXPECT_TRUE(shell::shiftStateOf(Qt::KeypadModifier).Empty());
  EXPECT_EQ(shell::shiftStateOf(Qt::ShiftModifier), (TShiftState{ssShift}));
  EXPECT_EQ(shell::shiftStateOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                Qt::MetaModifier | Qt::KeypadModifier),
            (TShiftState{ssShift, ssCtrl, ssAlt, ssCommand}));
}

}  // namespace
