/*
 * Tests the runtime helpers for text and integers, rounding and random numbers. StrToInt must take
 * only plain decimal text in the 32-bit range and throw EConvertError quoting the text otherwise.
 * Round rounds ties to even and refuses any double without an int64_t. Random draws from one
 * shared generator that RandSeed and Randomize set, so every test that counts on particular draws
 * reseeds it first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "rtl.h"

namespace {

// Leading zeros are accepted, and both ends of the 32-bit range must convert exactly.
TEST(StrToInt, AcceptsEveryDecimalIn32Bits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"0", 0},
      {"7", 7},
      {"-1", -1},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

// Each of these must throw: empty or blank text, a lone sign, a plus sign, spaces on either side,
// trailing letters, hex, a fraction, a digit outside ASCII, and values one past either 32-bit end.
TEST(StrToInt, RejectsAnythingElseNamingTheText) {
  for (const char* text : {"", " ", "-", "+", "abc", "12a", " 1", "1 ", "2147483648", "-2147483649",
                           "99999999999999999999", "1.5", "0x10", "٣"}) {
    try {
      StrToInt(text);
      // Reached only when StrToInt returned instead of throwing.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      // The message must hold the text between single quotes, so an empty text has to show as ''.
      EXPECT_NE(std::string(error.what()).find(std::string("'") + text + "'"), std::string::npos)
          << error.what();
    }
  }
}

TEST(IntToStr, FormatsTheBareDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(2147483647), "2147483647");
}

TEST(Round, TiesGoToEven) {
  // 2.5 goes down to 2 and 447.5 up to 448, each to the even neighbour, and negative ties mirror
  // positive ones; 2.4999 and 2.5001 are no ties and go to the nearest.
  const std::pair<double, std::int64_t> cases[] = {
      {0.5, 0},     {1.5, 2},     {2.5, 2},    {-0.5, 0},   {-1.5, -2}, {-2.5, -2},
      {447.5, 448}, {448.5, 448}, {2.4999, 2}, {2.5001, 3}, {-7.6, -8},
  };
  for (const auto& [x, rounded] : cases) EXPECT_EQ(Round(x), rounded) << x;
}

TEST(Round, RefusesValuesWithoutAnInteger) {
  // 1e19 lies above 2^63, about 9.22e18, so it has no int64_t, and neither has -1e300.
  for (double x : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e19}) {
    EXPECT_THROW(Round(x), EConvertError) << x;
  }
}

// 2^63 converts to no int64_t, -2^63 to its smallest; the doubles next to them inward convert.
TEST(Round, ReachesBothEndsOf64BitsAndNoFurther) {
  constexpr double twoTo63 = 9223372036854775808.0;
  EXPECT_EQ(Round(-twoTo63), std::numeric_limits<std::int64_t>::min());
  // Just below 2^63 the doubles are 1024 apart, so the next one inward is 2^63 - 1024 =
  // 9223372036854774784.
  EXPECT_EQ(Round(std::nextafter(twoTo63, 0.0)), std::int64_t{9223372036854774784});
  EXPECT_EQ(Round(std::nextafter(-twoTo63, 0.0)), std::int64_t{-9223372036854774784});
  EXPECT_THROW(Round(twoTo63), EConvertError);
  // Beyond -2^63 the doubles are 2048 apart, so this one lies 2048 below the smallest int64_t.
  EXPECT_THROW(Round(std::nextafter(-twoTo63, -1e300)), EConvertError);
}

TEST(Random, EmptyOrNegativeRangeGivesZero) {
  for (std::int64_t range : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-100},
                             std::numeric_limits<std::int64_t>::min()}) {
    // Zero and negative ranges, down to the smallest int64_t, give 0 rather than throwing.
    EXPECT_EQ(Random(range), 0) << range;
  }
}

TEST(Random, StaysInRangeAndReachesBothEnds) {
  // A fixed seed makes the 2000 draws repeat from run to run, so the check that all of 0 to 4 turn
  // up cannot fail by chance.
  RandSeed(1);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::int64_t r = Random(5);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 5);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 5u);
  // A range of one holds only 0.
  EXPECT_EQ(Random(1), 0);
}

TEST(Random, SameSeedSameDrawsOtherSeedOtherDraws) {
  auto draws = [](std::uint64_t seed) {
    RandSeed(seed);
    std::vector<std::int64_t> out;
    out.reserve(20);
    for (int i = 0; i < 20; ++i) out.push_back(Random(348));
    return out;
  };
  // The lambda reseeds each time, so the two calls with 42 start from the same state.
  EXPECT_EQ(draws(42), draws(42));
  EXPECT_NE(draws(42), draws(43));
}

// Each batch starts from the same known state, so only Randomize can tell them apart: without a
// new seed, or with one that is always the same, the batches come out alike.
TEST(Random, RandomizeSeedsFromTheClockSoRunsDiffer) {
  auto draws = [] {
    std::vector<std::int64_t> out;
    out.reserve(20);
    for (int i = 0; i < 20; ++i) out.push_back(Random(348));
    return out;
  };
  // Seed 1 with no Randomize gives the batch that each randomized batch must differ from.
  RandSeed(1);
  const auto unseeded = draws();
  auto drawsAfterRandomize = [&] {
    RandSeed(1);
    Randomize();
    return draws();
  };
  const auto first = drawsAfterRandomize();
  // The pause lets the clock move on between the two Randomize calls, so they get different seeds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto second = drawsAfterRandomize();
  EXPECT_NE(first, unseeded);
  EXPECT_NE(second, unseeded);
  EXPECT_NE(first, second);
}

}  // namespace
