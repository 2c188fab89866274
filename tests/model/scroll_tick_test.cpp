/*
 * Drives TForm1's scrolling handler, Timer2Timer, one tick at a time. Each tick must step the
 * pipes left. A pair whose left edge goes below zero must come back at the playfield's right edge
 * with a fresh random top height and add one to the score in Label1. The fixture reseeds the
 * shared generator before each test, so the random heights repeat. Its member form gives each test
 * a fresh scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "Unit1.h"
#include "rtl.h"
#include "rules.h"

namespace {

// The two images of one pipe pair; both move and recycle together.
struct Pair {
  TImage* top;
  TImage* bottom;
};

class ScrollTick : public ::testing::Test {
 protected:
  // The same seed before each test makes every recycled height repeat from run to run.
  void SetUp() override { RandSeed(20261216); }

  std::array<Pair, 3> pairs() {
    // Pair 0 is Image3 over Image2, pair 1 is Image4 over Image5, and pair 2 is Image7 over
    // Image6, in start order from the left.
    return {Pair{form.Image3, form.Image2}, Pair{form.Image4, form.Image5},
            Pair{form.Image7, form.Image6}};
  }
  void ticks(int n) {
    // Calls the handler directly with Timer2 as sender; no real clock runs.
    for (int i = 0; i < n; ++i) form.Timer2Timer(form.Timer2);
  }
  // A recycled pair stands flush with the playfield's right edge, its opening exactly the gap,
  // its bottom pipe reaching the playfield's lower edge.
  void expectFreshlyRecycled(const Pair& pair) {
    using namespace rules;
    const TImage& field = *form.Image1;
    SCOPED_TRACE(pair.top->Name);
    // Both pipes sit flush with the right edge: a 378 wide field and 40 wide pipes give x 338.
    EXPECT_EQ(pair.top->Position.X, field.Width - PipeWidth);
    EXPECT_EQ(pair.bottom->Position.X, field.Width - PipeWidth);
    EXPECT_EQ(pair.top->Position.Y, 0);
    EXPECT_EQ(pair.top->Width, PipeWidth);
    EXPECT_EQ(pair.bottom->Width, PipeWidth);
    EXPECT_GE(pair.top->Height, 0);
    // Random(n) is below n: the top pipe is at most the reserve plus one short of the field.
    EXPECT_LE(pair.top->Height, std::max(0.0f, field.Height - (PipeHeightReserve + 1)));
    // The top height must be a whole number of pixels, as Random gives.
    EXPECT_EQ(pair.top->Height, std::floor(pair.top->Height));
    EXPECT_EQ(pair.bottom->Position.Y - pair.top->Height, PipeGap);
    // The bottom pipe fills the rest of the playfield below the gap.
    EXPECT_EQ(pair.bottom->Position.Y + pair.bottom->Height, field.Height);
  }

  TForm1 form{nullptr};
};

TEST_F(ScrollTick, EveryPipeStepsTenLeftAndNothingElseChanges) {
  TForm1 start(nullptr);
  ticks(1);
  const std::pair<const TImage*, const TImage*> pipes[] = {
      {form.Image2, start.Image2}, {form.Image3, start.Image3}, {form.Image4, start.Image4},
      {form.Image5, start.Image5}, {form.Image6, start.Image6}, {form.Image7, start.Image7}};
  for (const auto& [pipe, before] : pipes) {
    SCOPED_TRACE(pipe->Name);
    EXPECT_EQ(pipe->Position.X, before->Position.X - rules::ScrollStep);
    EXPECT_EQ(pipe->Position.Y, before->Position.Y);
    EXPECT_EQ(pipe->Width, rules::PipeWidth);
    EXPECT_EQ(pipe->Height, before->Height);
  }
  // Moving without recycling leaves the score at 0.
  EXPECT_EQ(form.Label1->Text, "0");
}

// Stepping ten at a time, pair 0 starts at 104 and is at 4 after ten ticks, then -6 on tick 11.
// Pair 1 at 208 goes below zero on tick 21, and pair 2 at 312 on tick 32.
TEST_F(ScrollTick, StartPairsRecycleOnTicks11And21And32AndScore) {
  const struct {
    int tick;
    int pair;
    const char* score;
  } recycles[] = {{11, 0, "1"}, {21, 1, "2"}, {32, 2, "3"}};
  int done = 0;
  for (const auto& recycle : recycles) {
    // Runs the ticks up to one before the recycle, less those already done.
    ticks(recycle.tick - 1 - done);
    const Pair pair = pairs()[recycle.pair];
    // One tick earlier the pair must still be at or right of zero.
    EXPECT_GE(pair.top->Position.X, 0) << "tick " << recycle.tick - 1;
    ticks(1);
    done = recycle.tick;
    expectFreshlyRecycled(pair);
    EXPECT_EQ(form.Label1->Text, recycle.score);
  }
}

TEST_F(ScrollTick, RecycledPairComesBackAgain34TicksLater) {
  ticks(11);
  ticks(33);
  // Recycled at 338 on tick 11, the pair stands at 338 - 330 = 8 after 33 more ticks, and goes to
  // -2 on the next.
  EXPECT_EQ(form.Image3->Position.X, 8);
  EXPECT_EQ(form.Label1->Text, "3");  // pairs 2 and 3 came round meanwhile
  ticks(1);
  expectFreshlyRecycled(pairs()[0]);
  EXPECT_EQ(form.Label1->Text, "4");
}

// From 10 one step reaches 0, which is not below zero and stays; the next step to -10 recycles.
TEST_F(ScrollTick, LeftEdgeAtZeroStaysAndBelowZeroRecycles) {
  form.Image3->Position.X = form.Image2->Position.X = 10;
  ticks(1);
  EXPECT_EQ(form.Image3->Position.X, 0);
  EXPECT_EQ(form.Label1->Text, "0");
  ticks(1);
  expectFreshlyRecycled(pairs()[0]);
}

// All three pairs go from 5 to -5 on the same tick, and each adds one to the score.
TEST_F(ScrollTick, SeveralPairsRecycledInOneTickEachScore) {
  for (const Pair& pair : pairs()) pair.top->Position.X = pair.bottom->Position.X = 5;
  ticks(1);
  for (const Pair& pair : pairs()) expectFreshlyRecycled(pair);
  EXPECT_EQ(form.Label1->Text, "3");
}

// Timer1Timer with the bird level with pair 0's top pipe throws that pair out to x 394, the form's
// Width, and counts 1 in Label2.
TEST_F(ScrollTick, PairThrownOutByAHitScrollsInAndRecyclesLikeAnyOther) {
  form.Width = 394;
  form.Image8->Position.Y = 50;  // level with pair 1's top pipe
  form.Image3->Position.X = form.Image2->Position.X = 40;
  form.Timer1Timer(form.Timer1);
  ASSERT_EQ(form.Image3->Position.X, 394);
  ASSERT_EQ(form.Label2->Text, "1");
  ticks(39);
  // 394 - 39 × 10 = 4, so one more tick takes it to -6 and recycles it.
  EXPECT_EQ(form.Image3->Position.X, 4);
  ticks(1);
  expectFreshlyRecycled(pairs()[0]);
}

// The heights run around the point where the playfield, the client height less the ground bar,
// leaves no room above the reserve; the width changes where the pair lands.
TEST_F(ScrollTick, RecyclingReadsThePlayfieldAsItIsNow) {
  const struct {
    int clientWidth, clientHeight;
  } sizes[] = {{800, 900}, {378, 480}, {150, 140}, {150, 133}, {150, 132}, {150, 100}, {0, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.clientWidth) + "x" + std::to_string(size.clientHeight));
    form.SetClientSize(size.clientWidth, size.clientHeight);
    // At 0 one tick takes every pair below zero, so all three recycle at the new size.
    for (const Pair& pair : pairs()) pair.top->Position.X = pair.bottom->Position.X = 0;
    ticks(1);
    for (const Pair& pair : pairs()) {
      using namespace rules;
      // The same rule decides the case: no room above the reserve means no random draw.
      if (form.Image1->Height - PipeHeightReserve <= 0) {
        // No room for a random top pipe: it gets no height at all.
        EXPECT_EQ(pair.top->Height, 0);
        EXPECT_EQ(pair.bottom->Position.Y, PipeGap);
        EXPECT_EQ(pair.bottom->Height, form.Image1->Height - PipeGap);
        EXPECT_EQ(pair.top->Position.X, form.Image1->Width - PipeWidth);
        EXPECT_EQ(pair.top->Width, PipeWidth);
        EXPECT_EQ(pair.bottom->Width, PipeWidth);
      } else {
        expectFreshlyRecycled(pair);
      }
    }
  }
}

// Three thousand recycles of pair 0 at the start size must reach both ends of the range. These are
// 0 and 347, the tallest top pipe the 448-high field allows.
TEST_F(ScrollTick, OpeningsDrawnOverManyRecyclesCoverTheWholeRange) {
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 3000; ++i) {
    form.Image3->Position.X = form.Image2->Position.X = 5;
    ticks(1);
    lowest = std::min(lowest, form.Image3->Height);
    highest = std::max(highest, form.Image3->Height);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 347);
}

}  // namespace
