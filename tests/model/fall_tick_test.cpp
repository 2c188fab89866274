#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

#include "Unit1.h"
#include "rtl.h"
#include "rules.h"

namespace {

class FallTick : public ::testing::Test {
 protected:
  void SetUp() override { form.Width = 394; }  // a window frame of 8 units each side

  void placePair(TImage* top, TImage* bottom, float x, float topHeight, float bottomY) {
    top->Position.X = bottom->Position.X = x;
    top->Height = topHeight;
    bottom->Position.Y = bottomY;
  }
  // Moves all three pairs out of reach, so a test can bring in just the one it needs.
  void parkAllPairs() {
    placePair(form.Image3, form.Image2, 300, 100, 170);
    placePair(form.Image4, form.Image5, 300, 100, 170);
    placePair(form.Image7, form.Image6, 300, 100, 170);
  }

  TForm1 form{nullptr};
};

TEST_F(FallTick, StartSceneTickSinksTheBirdAndHitsNothing) {
  TForm1 start(nullptr);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop + rules::FallStep);
  EXPECT_EQ(form.Label2->Text, "0");
  for (auto [pipe, startPipe] : {std::pair{form.Image2, start.Image2},
                                 {form.Image3, start.Image3},
                                 {form.Image4, start.Image4},
                                 {form.Image5, start.Image5},
                                 {form.Image6, start.Image6},
                                 {form.Image7, start.Image7}}) {
    EXPECT_EQ(pipe->Position.X, startPipe->Position.X) << pipe->Name;
  }
}

// The bird's right edge is at 16 + 33 = 49; after the tick its top edge is at birdY + 25.
struct HitCase {
  const char* what;
  float pipeX;
  float topHeight;  // lower edge of the top pipe
  float bottomY;    // top edge of the bottom pipe
  float birdYBeforeTick;
  bool hit;
};

class FallTickHitCases : public FallTick, public ::testing::WithParamInterface<HitCase> {};

TEST_P(FallTickHitCases, CountsAHitAndThrowsThePairToTheOuterWidth) {
  const HitCase& c = GetParam();
  parkAllPairs();
  placePair(form.Image3, form.Image2, c.pipeX, c.topHeight, c.bottomY);
  form.Image8->Position.Y = c.birdYBeforeTick;

  form.Timer1Timer(form.Timer1);

  EXPECT_EQ(form.Label2->Text, c.hit ? "1" : "0");
  const float expectedX = c.hit ? 394.0f : c.pipeX;
  EXPECT_EQ(form.Image2->Position.X, expectedX);
  EXPECT_EQ(form.Image3->Position.X, expectedX);
  // A hit keeps the pair's opening.
  EXPECT_EQ(form.Image3->Height, c.topHeight);
  EXPECT_EQ(form.Image2->Position.Y, c.bottomY);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EdgesAndEquals, FallTickHitCases, ::testing::Values(
    HitCase{"clear of both pipes", 49, 100, 300, 175, false},
    HitCase{"left edge one past the bird", 50, 100, 300, 75, false},
    HitCase{"left edge equal to right edge, top pipe's lower edge equal", 49, 100, 300, 75, true},
    HitCase{"top pipe's lower edge one above the bird", 49, 99, 300, 75, false},
    HitCase{"bottom pipe's top edge equal to the bird's top", 20, 100, 200, 175, true},
    HitCase{"bottom pipe's top edge one below the bird's top", 20, 100, 201, 175, false},
    // The bird's lower edge reaching into the bottom pipe does not count.
    HitCase{"bird's body overlapping the bottom pipe", 20, 100, 210, 175, false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });
// clang-format on

TEST_F(FallTick, APairCountsOneHitAndALaterTestSeesTheMove) {
  parkAllPairs();
  // The bird is between both pipes' reach: the bottom pipe's hit moves the pair, so its top pipe
  // is no longer beside the bird when tested next.
  placePair(form.Image3, form.Image2, 30, 300, 200);
  form.Image8->Position.Y = 175;
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Label2->Text, "1");
  EXPECT_EQ(form.Image2->Position.X, 394);
  EXPECT_EQ(form.Image3->Position.X, 394);
}

TEST_F(FallTick, ThreePairsCountThreeHitsInOneTick) {
  placePair(form.Image3, form.Image2, 40, 300, 400);
  placePair(form.Image4, form.Image5, 45, 0, 100);
  placePair(form.Image7, form.Image6, 49, 250, 400);
  form.Image8->Position.Y = 175;
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Label2->Text, "3");
  for (const TImage* pipe :
       {form.Image2, form.Image3, form.Image4, form.Image5, form.Image6, form.Image7}) {
    EXPECT_EQ(pipe->Position.X, 394) << pipe->Name;
  }
}

TEST_F(FallTick, BirdFarBelowKeepsSinkingAndEveryBottomPipeBesideItHits) {
  form.Image8->Position.Y = 100000;
  placePair(form.Image3, form.Image2, 49, 447, 517);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Image8->Position.Y, 100025);
  EXPECT_EQ(form.Label2->Text, "1");
}

TEST_F(FallTick, BirdAboveTheWindowIsHitByEveryTopPipeBesideIt) {
  form.Image8->Position.Y = -500;
  placePair(form.Image4, form.Image5, 10, 0, 70);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Image8->Position.Y, -475);
  EXPECT_EQ(form.Label2->Text, "1");
  EXPECT_EQ(form.Image4->Position.X, 394);
  EXPECT_EQ(form.Image5->Position.X, 394);
}

TEST_F(FallTick, HitCounterWrapsAroundAt32Bits) {
  form.Label2->Text = "2147483647";
  placePair(form.Image3, form.Image2, 20, 300, 400);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Label2->Text, "-2147483648");
  placePair(form.Image3, form.Image2, 20, 400, 420);
  form.Timer1Timer(form.Timer1);
  EXPECT_EQ(form.Label2->Text, "-2147483647");
}

TEST_F(FallTick, CounterThatIsNotANumberRaisesAConversionError) {
  form.Label2->Text = "many";
  placePair(form.Image3, form.Image2, 20, 300, 400);
  EXPECT_THROW(form.Timer1Timer(form.Timer1), EConvertError);
}

}  // namespace
