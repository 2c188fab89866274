/*
 * Translates Qt key events into the Windows-style virtual-key codes, typed characters and shift
 * states the rest of the program reads. Letters, digits and function keys map by their offset from
 * the first key of their run. Other keys are found in small tables, and the keypad's operator
 * table is searched first only when the event carries the keypad modifier. Punctuation maps by the
 * physical key it sits on, so the shifted and unshifted characters of one key give the same code.
 */
#include "keymap.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace shell {

namespace {

// clang-format off
constexpr std::pair<int, Word> kNamedKeys[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab}, {Qt::Key_Backtab, vkTab},
    {Qt::Key_Clear, vkClear}, {Qt::Key_Return, vkReturn}, {Qt::Key_Enter, vkReturn},
    {Qt::Key_Shift, vkShift}, {Qt::Key_Control, vkControl}, {Qt::Key_Alt, vkMenu},
    {Qt::Key_AltGr, vkMenu}, {Qt::Key_Pause, vkPause}, {Qt::Key_CapsLock, vkCapital},
    {Qt::Key_Escape, vkEscape}, {Qt::Key_Space, vkSpace}, {Qt::Key_PageUp, vkPrior},
    {Qt::Key_PageDown, vkNext}, {Qt::Key_End, vkEnd}, {Qt::Key_Home, vkHome},
    {Qt::Key_Left, vkLeft}, {Qt::Key_Up, vkUp}, {Qt::Key_Right, vkRight},
    {Qt::Key_Down, vkDown}, {Qt::Key_Print, vkSnapshot}, {Qt::Key_Insert, vkInsert},
    {Qt::Key_Delete, vkDelete}, {Qt::Key_Help, vkHelp}, {Qt::Key_Meta, vkLWin},
    {Qt::Key_Super_L, vkLWin}, {Qt::Key_Super_R, vkRWin}, {Qt::Key_Menu, vkApps},
    {Qt::Key_NumLock, vkNumLock}, {Qt::Key_ScrollLock, vkScroll},
    // Punctuation by the key it sits on, shifted or not.
    {Qt::Key_Semicolon, vkSemicolon}, {Qt::Key_Colon, vkSemicolon},
    {Qt::Key_Equal, vkEqual}, {Qt::Key_Plus, vkEqual},
    {Qt::Key_Comma, vkComma}, {Qt::Key_Less, vkComma},
    {Qt::Key_Minus, vkMinus}, {Qt::Key_Underscore, vkMinus},
    {Qt::Key_Period, vkPeriod}, {Qt::Key_Greater, vkPeriod},
    {Qt::Key_Slash, vkSlash}, {Qt::Key_Question, vkSlash},
    {Qt::Key_QuoteLeft, vkTilde}, {Qt::Key_AsciiTilde, vkTilde},
    {Qt::Key_BracketLeft, vkLeftBracket}, {Qt::Key_BraceLeft, vkLeftBracket},
    {Qt::Key_Backslash, vkBackslash}, {Qt::Key_Bar, vkBackslash},
    {Qt::Key_BracketRight, vkRightBracket}, {Qt::Key_BraceRight, vkRightBracket},
    {Qt::Key_Apostrophe, vkQuote}, {Qt::Key_QuoteDbl, vkQuote},
    // Shifted digits on a US layout.
    {Qt::Key_ParenRight, vk0}, {Qt::Key_Exclam, vk0 + 1}, {Qt::Key_At, vk0 + 2},
    {Qt::Key_NumberSign, vk0 + 3}, {Qt::Key_Dollar, vk0 + 4}, {Qt::Key_Percent, vk0 + 5},
    {Qt::Key_AsciiCircum, vk0 + 6}, {Qt::Key_Ampersand, vk0 + 7}, {Qt::Key_ParenLeft, vk0 + 9},
};

// Operator keys of the keypad have codes of their own; its other keys give the codes of the
// keys they stand for, so keypad 8 without Num Lock is the Up arrow.
constexpr std::pair<int, Word> kKeypadOperators[] = {
    {Qt::Key_Asterisk, vkMultiply}, {Qt::Key_Plus, vkAdd}, {Qt::Key_Minus, vkSubtract},
    {Qt::Key_Slash, vkDivide}, {Qt::Key_Period, vkDecimal}, {Qt::Key_Comma, vkSeparator},
};
// clang-format on

Word lookUp(const auto& table, int key) {
  // A linear search where the first match wins; the tables are short enough for that.
  for (const auto& [qtKey, code] : table) {
    if (qtKey == key) return code;
  }
  // 0 means no entry; virtualKeyOf hands it on unchanged as the code for an unknown key.
  return 0;
}

}  // namespace

Word virtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  // Qt's letter codes run in order, so Qt::Key_C, which is Key_A + 2, gives vkA + 2.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>(vkA + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<Word>(vk0 + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(vkF1 + (key - Qt::Key_F1));
  // Key_Plus, Key_Minus, Key_Slash and the others also appear in kNamedKeys with main-keyboard
  // codes; only the keypad modifier picks the operator codes, so a plain Key_Plus gives vkEqual.
  if (event.modifiers().testFlag(Qt::KeypadModifier)) {
    // A key that is not in the operator table gives 0 here and falls through to the general
    // lookups.
    if (const Word code = lookUp(kKeypadOperators, key)) return code;
  }
  // Shift+8 on a US layout; it is kept out of kNamedKeys so that keypad '*' with the modifier has
  // already returned vkMultiply.
  if (key == Qt::Key_Asterisk) return vk0 + 8;
  return lookUp(kNamedKeys, key);
}

WideChar keyCharOf(const QKeyEvent& event) {
  const QString text = event.text();
  // Empty text and text of two or more UTF-16 units (a surrogate pair or composed input) type no
  // single character.
  if (text.size() != 1) return 0;
  const char16_t unit = text.at(0).unicode();
  // Control characters below space and DEL count as typing nothing, so Ctrl+A, whose text is 0x01,
  // gives 0.
  return (unit < 0x20 || unit == 0x7F) ? 0 : unit;
}

// Each of the four Qt modifiers sets its own flag; the keypad modifier and any others are dropped.
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift;
  if (modifiers.testFlag(Qt::ShiftModifier)) shift.Include(TShiftStateItem::ssShift);
  if (modifiers.testFlag(Qt::ControlModifier)) shift.Include(TShiftStateItem::ssCtrl);
  if (modifiers.testFlag(Qt::AltModifier)) shift.Include(TShiftStateItem::ssAlt);
  if (modifiers.testFlag(Qt::MetaModifier)) shift.Include(TShiftStateItem::ssCommand);
  return shift;
}

}  // namespace shell
