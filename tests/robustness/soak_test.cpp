// A long seeded random stream of every event the form's handlers get (fall and scroll ticks, key
// presses, clicks, resizes), with what must always hold checked after each one. The expectations
// come from what can be seen on the form (which pairs moved where, how far the bird went), never
// from a second copy of the rules.
//
// SKYHOP_SOAK_SEED repeats a run (the seed is printed); SKYHOP_SOAK_EVENTS changes its length.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "Unit1.h"
#include "rtl.h"

namespace {

std::uint64_t seedFromEnvironment() {
  if (const char* text = std::getenv("SKYHOP_SOAK_SEED")) return std::strtoull(text, nullptr, 0);
  return std::random_device{}() ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

long eventsFromEnvironment() {
  if (const char* text = std::getenv("SKYHOP_SOAK_EVENTS")) return std::strtol(text, nullptr, 0);
  return 1'000'000;
}

// The decimal text of start + count in 32-bit signed wrap-around arithmetic.
std::string wrappedCounter(std::int64_t start, std::uint64_t count) {
  const std::uint64_t bits = (static_cast<std::uint64_t>(start) + count) & 0xFFFF'FFFFu;
  const auto value = static_cast<std::int64_t>(bits) - (bits >= 0x8000'0000u ? 0x1'0000'0000 : 0);
  return std::to_string(value);
}

enum class Event { Fall, Scroll, UpKey, OtherKey, Click, Resize };

const char* nameOf(Event event) {
  switch (event) {
    case Event::Fall:
      return "fall tick";
    case Event::Scroll:
      return "scroll tick";
    case Event::UpKey:
      return "Up key";
    case Event::OtherKey:
      return "other key";
    case Event::Click:
      return "click";
    case Event::Resize:
      return "resize";
  }
  return "?";
}

struct Pipe {
  float x, y, width, height;
  bool operator==(const Pipe&) const = default;
};

Pipe pipeOf(const TImage& image) {
  return {image.Position.X, image.Position.Y, image.Width, image.Height};
}

struct Counter {
  TLabel* label;
  std::int64_t start = 0;
  std::uint64_t count = 0;

  void restartAt(std::int64_t value) {
    label->Text = std::to_string(value);
    start = value;
    count = 0;
  }
  std::string expected() const { return wrappedCounter(start, count); }
};

class Soak {
 public:
  explicit Soak(std::uint64_t seed) : random_(seed) { RandSeed(seed); }

  // Runs the events; returns an empty text, or what went wrong at the first broken rule.
  std::string run(long events) {
    // Both counters start close to the wrap so that long runs cross it.
    score_.restartAt(2'147'483'647 - 300);
    hits_.restartAt(2'147'483'647 - 3000);
    for (long i = 0; i < events; ++i) {
      steerTheModel();
      const Event event = nextEvent();
      ++byKind_[static_cast<int>(event)];
      const std::string failure = apply(event);
      if (!failure.empty()) {
        std::ostringstream where;
        where << "event " << i << " (" << nameOf(event) << "): " << failure;
        return where.str();
      }
    }
    return {};
  }

  std::uint64_t recycles() const { return recycles_; }
  std::uint64_t hits() const { return hitCount_; }
  std::uint64_t ofKind(Event event) const { return byKind_[static_cast<int>(event)]; }

 private:
  struct Pair {
    TImage* top;
    TImage* bottom;
    // The playfield height when the pair last got a new opening.
    std::optional<float> playfieldHeightAtRecycle;
  };

  Event nextEvent() {
    // Flaps outweigh falls 5 to 3 so that, at 15 and 25 a step, the bird drifts neither way and
    // keeps meeting pipes both above and below it.
    static constexpr std::array<Event, 13> kMix = {
        Event::Fall,   Event::Fall,     Event::Fall,  Event::Scroll, Event::Scroll,
        Event::Scroll, Event::UpKey,    Event::UpKey, Event::UpKey,  Event::Click,
        Event::Click,  Event::OtherKey, Event::Resize};
    if (between(0, 1) == 0) return playersChoice();
    return kMix[std::uniform_int_distribution<std::size_t>(0, kMix.size() - 1)(random_)];
  }

  // What a player would do next: steer the bird towards the middle of the next pair's opening,
  // and let the pipes come when it is there. Without it few pairs ever get past.
  Event playersChoice() {
    const Pair* next = nullptr;
    for (const Pair& pair : pairs_) {
      if (pair.top->Position.X + 40 >= 16 &&
          (!next || pair.top->Position.X < next->top->Position.X)) {
        next = &pair;
      }
    }
    if (next == nullptr) return Event::Scroll;
    const double middle = next->top->Height + (70 - 25) / 2.0;
    if (birdY_ > middle + 10) return between(0, 1) == 0 ? Event::UpKey : Event::Click;
    if (birdY_ < middle - 15) return Event::Fall;
    return Event::Scroll;
  }

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Moves of the test's own, through the model, accounted for in the expectations: the bird is
  // put back near the playfield now and then (so that it meets openings, and its position stays
  // where float steps are exact), and a counter sometimes restarts from any 32-bit value.
  void steerTheModel() {
    TImage& bird = *form_.Image8;
    if (between(0, 199) == 0 || std::abs(birdY_) > (1 << 20)) {
      // Half the time into a pair's opening, so that pairs get through as well as hit.
      const Pair& pair = pairs_[between(0, 2)];
      birdY_ = between(0, 1) == 0 ? pair.top->Height + between(1, 69)
                                  : between(-100, static_cast<int>(form_.Image1->Height) + 100);
      bird.Position.Y = static_cast<float>(birdY_);
    }
    if (between(0, 99'999) == 0) {
      Counter& counter = between(0, 1) == 0 ? score_ : hits_;
      counter.restartAt(std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random_));
    }
  }

  void resize() {
    // At least 50 wide: from there on a thrown-out pair lies beyond the bird's reach and a
    // recycled one right of the left edge, so each move seen is exactly one hit or one recycle.
    // (Narrower windows are stormed through the real window elsewhere.)
    // Mostly windows of everyday sizes, where pairs come round often; sometimes huge ones.
    const bool huge = between(0, 3) == 0;
    const int width = between(50, huge ? 4000 : 600);
    const int height = between(0, 1) == 0 ? between(0, 200) : between(0, huge ? 4000 : 800);
    form_.SetClientSize(width, height);
    form_.Width = width + between(0, 16);
  }

  std::string apply(Event event) {
    std::array<std::array<Pipe, 2>, 3> before;
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
      before[p] = {pipeOf(*pairs_[p].top), pipeOf(*pairs_[p].bottom)};
    }
    switch (event) {
      case Event::Fall:
        form_.Timer1Timer(form_.Timer1);
        birdY_ += 25;
        break;
      case Event::Scroll:
        form_.Timer2Timer(form_.Timer2);
        break;
      case Event::UpKey: {
        Word key = vkUp;
        WideChar keyChar = 0;
        form_.FormKeyDown(&form_, key, keyChar, randomShift());
        birdY_ -= 15;
        break;
      }
      case Event::OtherKey: {
        Word key = static_cast<Word>(between(0, 0xFFFF));
        if (key == vkUp) key = vkDown;
        WideChar keyChar = static_cast<WideChar>(between(0, 0xFFFF));
        form_.FormKeyDown(&form_, key, keyChar, randomShift());
        break;
      }
      case Event::Click:
        form_.Button1Click(form_.Button1);
        birdY_ -= 15;
        break;
      case Event::Resize:
        resize();
        break;
    }
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
      if (std::string failure = checkPairMove(event, pairs_[p], before[p]); !failure.empty()) {
        return failure;
      }
    }
    return checkInvariants();
  }

  TShiftState randomShift() {
    TShiftState shift;
    const int bits = between(0, 255);
    for (int item = 0; item < 8; ++item) {
      if ((bits & (1 << item)) != 0) shift.Include(static_cast<TShiftStateItem>(item));
    }
    return shift;
  }

  // What a pair may have done in this event, and the counting of hits and recycles from it.
  std::string checkPairMove(Event event, Pair& pair, const std::array<Pipe, 2>& before) {
    const Pipe top = pipeOf(*pair.top);
    const Pipe bottom = pipeOf(*pair.bottom);
    const auto movedBy = [&](float dx) {
      return top == Pipe{before[0].x + dx, before[0].y, before[0].width, before[0].height} &&
             bottom == Pipe{before[1].x + dx, before[1].y, before[1].width, before[1].height};
    };
    const std::string name = pair.top->Name + "/" + pair.bottom->Name;
    if (event == Event::Fall) {
      if (movedBy(0)) return {};
      // A hit moves the pair to the outer width, opening kept.
      const float dx = static_cast<float>(form_.Width) - before[0].x;
      if (top.x == static_cast<float>(form_.Width) && movedBy(dx)) {
        ++hitCount_;
        ++hits_.count;
        return {};
      }
      return name + " moved on a fall tick other than to the outer width " +
             std::to_string(form_.Width);
    }
    if (event == Event::Scroll) {
      if (movedBy(-10)) return {};
      const float rightEdge = form_.Image1->Width - 40;
      if (top.x == rightEdge && bottom.x == rightEdge) {
        ++recycles_;
        ++score_.count;
        pair.playfieldHeightAtRecycle = form_.Image1->Height;
        const float reserve = std::max(0.0f, form_.Image1->Height - 100);
        if (!(top.height >= 0 && top.height == std::floor(top.height) &&
              (top.height < reserve || top.height == 0))) {
          return name + " got a top pipe " + std::to_string(top.height) +
                 " high, outside the playfield less its reserve";
        }
        return {};
      }
      return name + " neither stepped 10 left nor went to the playfield's right edge";
    }
    if (!movedBy(0)) return name + " moved";
    return {};
  }

  std::string checkInvariants() const {
    for (const auto& component : form_.Components()) {
      if (const auto* control = dynamic_cast<const TControl*>(component.get())) {
        for (float value :
             {control->Position.X, control->Position.Y, control->Width, control->Height}) {
          if (std::isnan(value)) return control->Name + " has a NaN";
        }
      }
    }
    for (const Pair& pair : pairs_) {
      const TImage& top = *pair.top;
      const TImage& bottom = *pair.bottom;
      if (top.Width != 40 || bottom.Width != 40) return top.Name + " pair is not 40 wide";
      if (top.Position.Y != 0) return top.Name + " left the top edge";
      if (top.Position.X != bottom.Position.X) return top.Name + " pair split apart";
      if (pair.playfieldHeightAtRecycle) {
        if (bottom.Position.Y - (top.Position.Y + top.Height) != 70) {
          return top.Name + " pair has an opening of " +
                 std::to_string(bottom.Position.Y - top.Height);
        }
        if (bottom.Position.Y + bottom.Height != *pair.playfieldHeightAtRecycle) {
          return bottom.Name + " ends at " + std::to_string(bottom.Position.Y + bottom.Height) +
                 ", not at the playfield's lower edge " +
                 std::to_string(*pair.playfieldHeightAtRecycle);
        }
      }
    }
    const TImage& bird = *form_.Image8;
    if (bird.Position.Y != static_cast<float>(birdY_)) {
      return "bird at " + std::to_string(bird.Position.Y) + ", expected " + std::to_string(birdY_);
    }
    if (bird.Position.X != 16 || bird.Width != 33 || bird.Height != 25)
      return "bird moved sideways";
    for (const Counter* counter : {&score_, &hits_}) {
      if (counter->label->Text != counter->expected()) {
        return counter->label->Name + " reads " + counter->label->Text + ", expected " +
               counter->expected();
      }
    }
    return {};
  }

  std::mt19937_64 random_;
  TForm1 form_{nullptr};
  std::array<Pair, 3> pairs_{Pair{form_.Image3, form_.Image2, {}},
                             Pair{form_.Image4, form_.Image5, {}},
                             Pair{form_.Image7, form_.Image6, {}}};
  double birdY_ = form_.Image8->Position.Y;
  Counter score_{form_.Label1};
  Counter hits_{form_.Label2};
  std::uint64_t recycles_ = 0;
  std::uint64_t hitCount_ = 0;
  std::array<std::uint64_t, 6> byKind_{};
};

TEST(Soak, EveryEventKeepsTheRulesInvariants) {
  const std::uint64_t seed = seedFromEnvironment();
  const long events = eventsFromEnvironment();
  std::cout << "soak: " << events << " events, seed " << seed << " (set SKYHOP_SOAK_SEED to repeat)"
            << std::endl;
  RecordProperty("seed", std::to_string(seed));

  Soak soak(seed);
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = soak.run(events);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(failure, "") << "seed " << seed;

  std::cout << "soak: " << soak.recycles() << " recycles, " << soak.hits() << " hits, "
            << soak.ofKind(Event::Resize) << " resizes in " << took.count() << " s" << std::endl;
  if (events >= 100'000) {
    // A run that never saw a pair pass or hit the bird would have proved little.
    EXPECT_GT(soak.recycles(), 1000u);
    EXPECT_GT(soak.hits(), 1000u);
  }
}

}  // namespace
