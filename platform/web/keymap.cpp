/*
 * Turns a browser key event's key and code strings into the model's virtual-key code, its
 * character and its shift state. virtualKeyOf tries the key's meaning first (letters, digits,
 * F-keys and named keys) and then the key's place given by code, so a layout that changes a key's
 * character still yields the code of where it sits. keyCharOf decodes one short UTF-8 character,
 * and shiftStateOf maps the page's modifier bits.
 */
#include "keymap.h"

#include <utility>

namespace shell {

namespace {

// clang-format off
constexpr std::pair<std::string_view, Word> kNamedKeys[] = {
    {"Backspace", vkBack}, {"Tab", vkTab}, {"Clear", vkClear}, {"Enter", vkReturn},
    {"Shift", vkShift}, {"Control", vkControl}, {"Alt", vkMenu}, {"AltGraph", vkMenu},
    {"Pause", vkPause}, {"CapsLock", vkCapital}, {"Escape", vkEscape}, {" ", vkSpace},
    {"PageUp", vkPrior}, {"PageDown", vkNext}, {"End", vkEnd}, {"Home", vkHome},
    {"ArrowLeft", vkLeft}, {"ArrowUp", vkUp}, {"ArrowRight", vkRight}, {"ArrowDown", vkDown},
    {"PrintScreen", vkSnapshot}, {"Insert", vkInsert}, {"Delete", vkDelete}, {"Help", vkHelp},
    {"Meta", vkLWin}, {"OS", vkLWin}, {"ContextMenu", vkApps}, {"NumLock", vkNumLock},
    {"ScrollLock", vkScroll},
};

// Punctuation by the place of the key it is typed on (a US layout's names), shifted or not.
constexpr std::pair<std::string_view, Word> kPlacedKeys[] = {
    {"Semicolon", vkSemicolon}, {"Equal", vkEqual}, {"Comma", vkComma}, {"Minus", vkMinus},
    {"Period", vkPeriod}, {"Slash", vkSlash}, {"Backquote", vkTilde},
    {"BracketLeft", vkLeftBracket}, {"Backslash", vkBackslash}, {"BracketRight", vkRightBracket},
    {"Quote", vkQuote}, {"IntlBackslash", vkBackslash},
    {"NumpadMultiply", vkMultiply}, {"NumpadAdd", vkAdd}, {"NumpadSubtract", vkSubtract},
    {"NumpadDivide", vkDivide}, {"NumpadDecimal", vkDecimal}, {"NumpadComma", vkSeparator},
    {"NumpadEnter", vkReturn}, {"Space", vkSpace},
};
// clang-format on

Word lookUp(const auto& table, std::string_view name) {
  // The first match wins; 0 means no entry, which lets virtualKeyOf fall through to its next rule.
  for (const auto& [known, code] : table) {
    if (known == name) return code;
  }
  return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Word virtualKeyOf(std::string_view code, std::string_view key) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return static_cast<Word>(vkA + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<Word>(vkA + (c - 'A'));
    if (isDigit(c)) {
      // The same digit character comes from the keypad with Num Lock on, so code tells them apart:
      // "7" with Numpad7 gives vkNumpad0 + 7, and with Digit7 gives vk0 + 7.
      if (code.starts_with("Numpad")) return static_cast<Word>(vkNumpad0 + (c - '0'));
      return static_cast<Word>(vk0 + (c - '0'));
    }
  }
  // F1 to F24.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && isDigit(key[1])) {
    // "F12" reads 1, then 12, and gives vkF1 + 11; "F0", "F25" and "F1a" give 0.
    int number = key[1] - '0';
    if (key.size() == 3) {
      if (!isDigit(key[2])) return 0;
      number = number * 10 + (key[2] - '0');
    }
    if (number >= 1 && number <= 24) return static_cast<Word>(vkF1 + number - 1);
    return 0;
  }
  if (const Word named = lookUp(kNamedKeys, key)) return named;
  // Punctuation goes by code because its key changes with Shift: Shift+Semicolon types ":" and
  // still gives vkSemicolon.
  if (const Word placed = lookUp(kPlacedKeys, code)) return placed;
  // A digit key whose layout types something else (Shift+1 is "!"): the digit it sits on.
  if (code.size() == 6 && code.starts_with("Digit") && isDigit(code[5])) {
    return static_cast<Word>(vk0 + (code[5] - '0'));
  }
  // A letter key whose layout types something other than one letter still gives the letter it sits
  // on: KeyQ gives vkA + 16.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<Word>(vkA + (code[3] - 'A'));
  }
  return 0;
}

WideChar keyCharOf(std::string_view key) {
  // One character of UTF-8 that fits one UTF-16 unit: one to three bytes.
  if (key.empty() || key.size() > 3) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
  char32_t unit = 0;
  if (key.size() == 1 && byte(0) < 0x80) {
    unit = byte(0);
  } else if (key.size() == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80) {
    // "é" is 0xC3 0xA9, which gives (0x03 << 6) | 0x29 = 0xE9.
    unit = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  } else if (key.size() == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 &&
             (byte(2) & 0xC0) == 0x80) {
    unit = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
  } else {
    return 0;
  }
  // Control characters, U+0000 to U+001F and U+007F to U+009F, type nothing and give 0.
  if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) return 0;
  return static_cast<WideChar>(unit);
}

TShiftState shiftStateOf(int modifiers) {
  TShiftState shift;
  // Each bit is tested on its own, so Ctrl+Shift gives both ssShift and ssCtrl, and the Meta bit
  // becomes ssCommand.
  if ((modifiers & kShiftKey) != 0) shift.Include(TShiftStateItem::ssShift);
  if ((modifiers & kCtrlKey) != 0) shift.Include(TShiftStateItem::ssCtrl);
  if ((modifiers & kAltKey) != 0) shift.Include(TShiftStateItem::ssAlt);
  if ((modifiers & kMetaKey) != 0) shift.Include(TShiftStateItem::ssCommand);
  return shift;
}

}  // namespace shell
