/*
 * Random numbers come from one process-wide 64-bit Mersenne Twister that repeats the same default
 * sequence until Randomize or RandSeed seeds it. Rounding and decimal conversion raise
 * EConvertError instead of overflowing or accepting partial text.
 */
#include "rtl.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 generator;
  return generator;
}

}  // namespace

void Randomize() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  RandSeed(static_cast<std::uint64_t>(now));
}

void RandSeed(std::uint64_t Seed) { Generator().seed(Seed); }

std::int64_t Random(std::int64_t ARange) {
  if (ARange <= 0) return 0;
  // The bounds are inclusive, so Random(6) draws from 0 to 5.
  return std::uniform_int_distribution<std::int64_t>(0, ARange - 1)(Generator());
}

std::int64_t Round(double X) {
  // 2^63 is exactly representable; everything below it converts without overflow.
  constexpr double limit = 9223372036854775808.0;
  // Under the default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(X);
  // The negated test also rejects NaN, for which every comparison is false.
  if (!(rounded >= -limit && rounded < limit)) {
    throw EConvertError("Round: " + std::to_string(X) + " has no 64-bit integer value");
  }
  return static_cast<std::int64_t>(rounded);
}

std::int32_t StrToInt(std::string_view S) {
  std::int32_t value = 0;
  const char* first = S.data();
  const char* last = S.data() + S.size();
  // from_chars takes a leading '-' but no '+', and nothing around the digits.
  const auto [end, error] = std::from_chars(first, last, value, 10);
  // Text such as "+5", " 5" or "5x" is rejected, and a value outside the 32-bit range reports
  // result_out_of_range.
  if (S.empty() || error != std::errc() || end != last) {
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  }
  return value;
}

std::string IntToStr(std::int32_t Value) { return std::to_string(Value); }
