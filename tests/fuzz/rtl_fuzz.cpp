// Fuzzes the integer text conversions the counters go through. For any text: StrToInt either
// returns the value a strict reference parse finds, or raises EConvertError (and nothing else)
// when the reference finds no 32-bit decimal integer there; IntToStr of the value reads back as
// the same value, and gives back the very text when that text was in its shortest form. The
// first four bytes, taken as a number, must format as printf does and read back.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "rtl.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "rtl_fuzz: %s for the text \"", what);
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional '-', one or more ASCII digits and nothing else, of a value within 32 bits; parsed
// by the C library, whose leniencies (spaces, '+', other bases) the shape check rules out first.
std::optional<std::int32_t> ReferenceParse(std::string_view text) {
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  if (first == text.size()) return std::nullopt;
  for (std::size_t i = first; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (errno == ERANGE || end != copy.c_str() + copy.size()) return std::nullopt;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The shortest decimal form: no leading zero but in "0" itself, no minus zero.
bool IsShortestForm(std::string_view text) {
  const std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  if (digits.empty()) return false;
  if (digits[0] == '0') return text == "0";
  return true;
}

void CheckFormatting(std::int32_t value) {
  char expected[16];
  std::snprintf(expected, sizeof expected, "%d", static_cast<int>(value));
  const std::string text = IntToStr(value);
  if (text != expected) Fail("IntToStr differs from printf", text);
  try {
    if (StrToInt(text) != value) Fail("StrToInt(IntToStr(v)) is not v", text);
  } catch (const std::exception&) {
    Fail("StrToInt refused what IntToStr wrote", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = ReferenceParse(text);

  std::optional<std::int32_t> parsed;
  try {
    parsed = StrToInt(text);
  } catch (const EConvertError&) {
    // Refused: right only when the reference refuses it too (checked below).
  } catch (...) {
    Fail("StrToInt raised something other than EConvertError", text);
  }
  if (parsed.has_value() != expected.has_value()) {
    Fail(parsed ? "StrToInt accepted a text that is no 32-bit decimal integer"
                : "StrToInt refused a 32-bit decimal integer",
         text);
  }
  if (parsed) {
    if (*parsed != *expected) Fail("StrToInt read another value than the reference", text);
    CheckFormatting(*parsed);
    if (IsShortestForm(text) && IntToStr(*parsed) != text) {
      Fail("IntToStr(StrToInt(s)) is not s for a text in its shortest form", text);
    }
  }

  if (size >= 4) {
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    CheckFormatting(value);
  }
  return 0;
}
