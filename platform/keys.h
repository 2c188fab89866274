/*
 * Gives the key codes as 16-bit words and TShiftState, a set of up to eight items held in one byte
 * with a bit per TShiftStateItem.
 */
#pragma once
// Virtual-key codes and the shift-state set, as a Windows-style keyboard reports them.

#include <cstdint>
#include <initializer_list>

using Word = std::uint16_t;
using WideChar = char16_t;

// clang-format off
inline constexpr Word vkBack = 0x08, vkTab = 0x09, vkClear = 0x0C, vkReturn = 0x0D,
    vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12, vkPause = 0x13, vkCapital = 0x14,
    vkEscape = 0x1B, vkSpace = 0x20, vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23,
    vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28,
    vkSnapshot = 0x2C, vkInsert = 0x2D, vkDelete = 0x2E, vkHelp = 0x2F,
    vk0 = 0x30, vk9 = 0x39, vkA = 0x41, vkZ = 0x5A, vkLWin = 0x5B, vkRWin = 0x5C, vkApps = 0x5D,
    vkNumpad0 = 0x60, vkMultiply = 0x6A, vkAdd = 0x6B, vkSeparator = 0x6C, vkSubtract = 0x6D,
    vkDecimal = 0x6E, vkDivide = 0x6F, vkF1 = 0x70, vkF12 = 0x7B, vkF24 = 0x87,
    vkNumLock = 0x90, vkScroll = 0x91,
    vkSemicolon = 0xBA, vkEqual = 0xBB, vkComma = 0xBC, vkMinus = 0xBD, vkPeriod = 0xBE,
    vkSlash = 0xBF, vkTilde = 0xC0, vkLeftBracket = 0xDB, vkBackslash = 0xDC,
    vkRightBracket = 0xDD, vkQuote = 0xDE;
// clang-format on

enum class TShiftStateItem : std::uint8_t {
  // The order fixes each item's bit: ssShift is bit 0 and ssCommand bit 7, so all eight fit the
  // one-byte set.
  ssShift,
  ssAlt,
  ssCtrl,
  ssLeft,
  ssRight,
  ssMiddle,
  ssDouble,
  ssCommand
};

// A small set of TShiftStateItem values.
class TShiftState {
 public:
  constexpr TShiftState() = default;
  // Duplicates in the list change nothing, since Include only sets bits.
  constexpr TShiftState(std::initializer_list<TShiftStateItem> Items) {
    for (auto Item : Items) Include(Item);
  }
  constexpr void Include(TShiftStateItem Item) { bits_ |= Bit(Item); }
  constexpr bool Contains(TShiftStateItem Item) const { return (bits_ & Bit(Item)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  // Compares the bits, so two sets are equal when they hold the same items, whatever order they
  // were built in.
  constexpr bool operator==(const TShiftState&) const = default;

 private:
  static constexpr std::uint8_t Bit(TShiftStateItem Item) {
    // Item n maps to 1 << n: ssCtrl, the third, maps to 0x04.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(Item));
  }
  std::uint8_t bits_ = 0;
};
