#pragma once
// Run-time helpers the rules use: random numbers, rounding and integer text conversion.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when a text is not the decimal form of a 32-bit signed integer.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Seeds the generator behind Random from a high-resolution clock.
void Randomize();
// Seeds the generator with a fixed value, for reproducible runs in tests.
void RandSeed(std::uint64_t Seed);
// A uniformly drawn integer r with 0 <= r < ARange; 0 when ARange is 0 or less.
std::int64_t Random(std::int64_t ARange);

// Nearest integer, ties to even. Raises EConvertError for NaN, infinities and values
// outside the 64-bit range.
std::int64_t Round(double X);

std::int32_t StrToInt(std::string_view S);
std::string IntToStr(std::int32_t Value);
