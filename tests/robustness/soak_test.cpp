// A long seeded random stream of every event the form's handlers get (fall and scroll ticks, key
// presses, clicks, resizes), each applied both to the game's form and to a small reference model
// of the rules written again here in plain doubles, sharing no code with the game. After every
// event every position, size and label text of the form must equal the reference's.
//
// The random openings are the one thing both take from outside: before each scroll tick the
// generator is seeded afresh, the game ticks, the generator is seeded the same way again and the
// reference draws its openings from it in the same order. A range or a draw the game gets wrong
// then shows as a different opening.
//
// SKYHOP_SOAK_SEED repeats a run (the seed is printed); SKYHOP_SOAK_EVENTS changes its length.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "Unit1.h"
#include "rtl.h"
#include "rules.h"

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

// The rules as a player could write them down: a rectangle per object, two counters, the
// window's sizes.
class Reference {
 public:
  struct Box {
    double x, y, w, h;
  };
  struct PipePair {
    Box top, bottom;
  };

  double clientWidth = 378, clientHeight = 480, outerWidth = 378;
  Box playfield{0, 0, 378, 448};
  Box groundBar{0, 448, 378, 32};
  Box upButton{0, 0, 80, 32};
  Box scoreLabel{80, 0, 65, 32};
  Box hitsLabel{145, 0, 72, 32};
  Box bird{16, 200, 33, 25};
  // Pair 1 (Image3 over Image2), pair 2 (Image4 over Image5), pair 3 (Image7 over Image6).
  std::array<PipePair, 3> pairs{{{{104, 0, 40, 177}, {104, 248, 40, 201}},
                                 {{208, 0, 40, 73}, {208, 152, 40, 296}},
                                 {{312, 0, 40, 297}, {312, 360, 40, 88}}}};
  std::int32_t score = 0;
  std::int32_t hits = 0;
  std::uint64_t hitsCounted = 0;
  std::uint64_t recyclesCounted = 0;
  // A draw outside the range asked for: the generator's fault, which the game would share.
  std::string badDraw;

  static std::int32_t plusOne(std::int32_t counter) {
    return counter == std::numeric_limits<std::int32_t>::max()
               ? std::numeric_limits<std::int32_t>::min()
               : counter + 1;
  }

  // Gravity, then each pair's bottom pipe and then its top pipe against the bird's top and right
  // edges, each test seeing what the ones before it moved; a hit throws the pair to the window's
  // outer width.
  void fallTick() {
    bird.y += rules::FallStep;
    const double birdRight = bird.x + bird.w;
    for (PipePair& pair : pairs) {
      if (pair.bottom.x <= birdRight && pair.bottom.y <= bird.y) throwOut(pair);
      if (pair.top.x <= birdRight && bird.y <= pair.top.y + pair.top.h) throwOut(pair);
    }
  }

  void throwOut(PipePair& pair) {
    hits = plusOne(hits);
    ++hitsCounted;
    pair.top.x = pair.bottom.x = outerWidth;
  }

  // Every pipe a scroll step to the left; a pair whose top pipe passed the playfield's left edge
  // comes back at its right edge with a new opening of the gap and scores.
  void scrollTick() {
    for (PipePair& pair : pairs) {
      pair.top.x -= rules::ScrollStep;
      pair.bottom.x -= rules::ScrollStep;
    }
    for (PipePair& pair : pairs) {
      if (!(pair.top.x < playfield.x)) continue;
      pair.top.x = playfield.w - pair.top.w;
      pair.bottom.x = playfield.w - pair.bottom.w;
      score = plusOne(score);
      ++recyclesCounted;
      const auto range =
          static_cast<std::int64_t>(std::nearbyint(playfield.h)) - rules::PipeHeightReserve;
      const std::int64_t drawn = Random(range);
      if (range > 0 ? drawn < 0 || drawn >= range : drawn != 0) {
        badDraw = "Random(" + std::to_string(range) + ") gave " + std::to_string(drawn);
      }
      pair.top.h = static_cast<double>(drawn);
      pair.bottom.y = pair.top.h + rules::PipeGap;
      pair.bottom.h = playfield.h - pair.top.h - rules::PipeGap;
    }
  }

  void flap() { bird.y -= rules::FlapStep; }

  // The ground bar along the bottom, the playfield above it, the button and the labels from the
  // left of the bar at its full height.
  void resize(double width, double height, double outer) {
    clientWidth = width;
    clientHeight = height;
    outerWidth = outer;
    groundBar = {0, height - 32, std::max(0.0, width), 32};
    playfield = {0, 0, std::max(0.0, width), std::max(0.0, height - 32)};
    upButton = {0, 0, 80, 32};
    scoreLabel = {80, 0, 65, 32};
    hitsLabel = {145, 0, 72, 32};
  }
};

// Empty when the form shows what the reference holds; else the first difference.
std::string differences(const TForm1& form, const Reference& reference) {
  std::ostringstream out;
  const auto compare = [&](const TControl& control, const Reference::Box& box) {
    const std::array<std::pair<const char*, std::pair<float, double>>, 4> values = {{
        {"Position.X", {control.Position.X, box.x}},
        {"Position.Y", {control.Position.Y, box.y}},
        {"Width", {control.Width, box.w}},
        {"Height", {control.Height, box.h}},
    }};
    for (const auto& [property, value] : values) {
      if (static_cast<double>(value.first) != value.second && out.tellp() == 0) {
        out << control.Name << "." << property << " is " << value.first << ", expected "
            << value.second;
      }
    }
  };
  compare(*form.Image1, reference.playfield);
  compare(*form.Image3, reference.pairs[0].top);
  compare(*form.Image2, reference.pairs[0].bottom);
  compare(*form.Image4, reference.pairs[1].top);
  compare(*form.Image5, reference.pairs[1].bottom);
  compare(*form.Image7, reference.pairs[2].top);
  compare(*form.Image6, reference.pairs[2].bottom);
  compare(*form.Image8, reference.bird);
  compare(*form.Image9, reference.groundBar);
  compare(*form.Button1, reference.upButton);
  compare(*form.Label1, reference.scoreLabel);
  compare(*form.Label2, reference.hitsLabel);
  if (out.tellp() != 0) return out.str();
  for (const auto& [label, counter] :
       {std::pair{form.Label1, reference.score}, std::pair{form.Label2, reference.hits}}) {
    if (label->Text != std::to_string(counter)) {
      return label->Name + ".Text is \"" + label->Text + "\", expected \"" +
             std::to_string(counter) + "\"";
    }
  }
  for (const TTimer* timer : {form.Timer1, form.Timer2}) {
    if (timer->Interval != 1000 || !timer->Enabled) return timer->Name + " was re-timed or stopped";
  }
  if (form.Width != static_cast<int>(reference.outerWidth) ||
      form.ClientWidth != static_cast<int>(reference.clientWidth) ||
      form.ClientHeight != static_cast<int>(reference.clientHeight)) {
    return "the form's sizes changed";
  }
  return reference.badDraw;
}

class Soak {
 public:
  explicit Soak(std::uint64_t seed) : random_(seed) {}

  // Runs the events; returns an empty text, or the first event after which the form and the
  // reference differ, and how.
  std::string run(long events) {
    // Both counters start close to the wrap so that long runs cross it.
    restartCounter(form_.Label1, reference_.score, 2'147'483'647 - 300);
    restartCounter(form_.Label2, reference_.hits, 2'147'483'647 - 3000);
    for (long i = 0; i < events; ++i) {
      steer();
      const Event event = nextEvent();
      ++byKind_[static_cast<int>(event)];
      apply(event);
      if (std::string failure = differences(form_, reference_); !failure.empty()) {
        std::ostringstream where;
        where << "event " << i + 1 << " (" << nameOf(event) << "): " << failure;
        return where.str();
      }
    }
    return {};
  }

  std::uint64_t recycles() const { return reference_.recyclesCounted; }
  std::uint64_t hits() const { return reference_.hitsCounted; }
  std::uint64_t ofKind(Event event) const { return byKind_[static_cast<int>(event)]; }

 private:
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
    const Reference::PipePair* next = nullptr;
    for (const Reference::PipePair& pair : reference_.pairs) {
      if (pair.top.x + 40 >= 16 && (!next || pair.top.x < next->top.x)) next = &pair;
    }
    if (next == nullptr) return Event::Scroll;
    const double middle = next->top.h + (70 - 25) / 2.0;
    const double birdY = reference_.bird.y;
    if (birdY > middle + 10) return between(0, 1) == 0 ? Event::UpKey : Event::Click;
    if (birdY < middle - 15) return Event::Fall;
    return Event::Scroll;
  }

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void restartCounter(TLabel* label, std::int32_t& counter, std::int32_t value) {
    label->Text = std::to_string(value);
    counter = value;
  }

  // Moves of the test's own, made on both sides: the bird is put back near the playfield now
  // and then (so that it meets openings, and its position stays where float steps are exact),
  // and a counter sometimes restarts from any 32-bit value.
  void steer() {
    if (between(0, 199) == 0 || std::abs(reference_.bird.y) > (1 << 20)) {
      // Half the time into a pair's opening, so that pairs get through as well as hit.
      const Reference::PipePair& pair = reference_.pairs[between(0, 2)];
      const int y = between(0, 1) == 0
                        ? static_cast<int>(pair.top.h) + between(1, 69)
                        : between(-100, static_cast<int>(reference_.playfield.h) + 100);
      reference_.bird.y = y;
      form_.Image8->Position.Y = static_cast<float>(y);
    }
    if (between(0, 99'999) == 0) {
      const std::int32_t value =
          std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random_);
      if (between(0, 1) == 0) {
        restartCounter(form_.Label1, reference_.score, value);
      } else {
        restartCounter(form_.Label2, reference_.hits, value);
      }
    }
  }

  void resize() {
    // Mostly windows of everyday sizes, where pairs come round often; sometimes huge ones, and
    // now and then one narrower than the bird's reach or lower than an opening.
    const int kind = between(0, 15);
    const int width = kind == 0 ? between(1, 60) : between(50, kind < 4 ? 4000 : 600);
    const int height = between(0, 1) == 0 ? between(0, 200) : between(0, kind < 4 ? 4000 : 800);
    const int outer = width + between(0, 16);
    form_.SetClientSize(width, height);
    form_.Width = outer;
    reference_.resize(width, height, outer);
  }

  void apply(Event event) {
    switch (event) {
      case Event::Fall:
        form_.Timer1Timer(form_.Timer1);
        reference_.fallTick();
        break;
      case Event::Scroll: {
        const std::uint64_t draws = random_();
        RandSeed(draws);
        form_.Timer2Timer(form_.Timer2);
        RandSeed(draws);
        reference_.scrollTick();
        break;
      }
      case Event::UpKey: {
        Word key = vkUp;
        WideChar keyChar = 0;
        form_.FormKeyDown(&form_, key, keyChar, randomShift());
        reference_.flap();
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
        reference_.flap();
        break;
      case Event::Resize:
        resize();
        break;
    }
  }

  TShiftState randomShift() {
    TShiftState shift;
    const int bits = between(0, 255);
    for (int item = 0; item < 8; ++item) {
      if ((bits & (1 << item)) != 0) shift.Include(static_cast<TShiftStateItem>(item));
    }
    return shift;
  }

  std::mt19937_64 random_;
  TForm1 form_{nullptr};
  Reference reference_;
  std::array<std::uint64_t, 6> byKind_{};
};

TEST(Soak, EveryEventLeavesTheFormAsTheReferenceRulesDo) {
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

// The reference on its own, against the figures of the rules: without this a reference that
// shared a slip with the game would pass the soak.
TEST(SoakReference, FollowsTheRulesOnTheirWorkedExamples) {
  Reference reference;
  reference.fallTick();
  EXPECT_EQ(reference.bird.y, 225);
  EXPECT_EQ(reference.hits, 0);

  // Pair 1 recycles on the 11th scroll tick, pair 2 on the 21st, pair 3 on the 32nd.
  RandSeed(5);
  std::array<int, 3> recycledOn{};
  for (int tick = 1; tick <= 32; ++tick) {
    const auto before = reference.recyclesCounted;
    reference.scrollTick();
    for (std::size_t p = 0; p < 3; ++p) {
      if (recycledOn[p] == 0 && reference.pairs[p].top.x == 338) recycledOn[p] = tick;
    }
    if (reference.recyclesCounted != before) {
      EXPECT_EQ(reference.score, static_cast<std::int32_t>(reference.recyclesCounted));
    }
  }
  EXPECT_EQ(recycledOn, (std::array<int, 3>{11, 21, 32}));
  for (const auto& pair : reference.pairs) {
    EXPECT_EQ(pair.bottom.y - pair.top.h, rules::PipeGap);
    EXPECT_EQ(pair.bottom.y + pair.bottom.h, 448);
    EXPECT_LE(pair.top.h, 347);
  }

  // Equal edges are hits: left edges at the bird's right edge (49), the bird's top edge on
  // pair 1's bottom pipe's top edge and on pair 2's top pipe's lower edge; one unit further
  // right, pair 3 is no hit.
  reference.resize(378, 480, 390);
  reference.bird.y = 175;  // 200 after the tick's fall
  reference.pairs[0] = {{49, 0, 40, 130}, {49, 200, 40, 248}};
  reference.pairs[1] = {{49, 0, 40, 200}, {49, 270, 40, 178}};
  reference.pairs[2] = {{50, 0, 40, 200}, {50, 200, 40, 248}};
  reference.fallTick();
  EXPECT_EQ(reference.hits, 2);
  EXPECT_EQ(reference.pairs[0].top.x, 390);
  EXPECT_EQ(reference.pairs[1].bottom.x, 390);
  EXPECT_EQ(reference.pairs[2].top.x, 50);

  // A left edge at exactly 0 does not recycle; the first one below does.
  reference.pairs[2].top.x = reference.pairs[2].bottom.x = 10;
  const auto recycles = reference.recyclesCounted;
  reference.scrollTick();
  EXPECT_EQ(reference.recyclesCounted, recycles);
  reference.scrollTick();
  EXPECT_EQ(reference.recyclesCounted, recycles + 1);

  reference.score = std::numeric_limits<std::int32_t>::max();
  reference.pairs[2].top.x = -20;
  reference.scrollTick();
  EXPECT_EQ(reference.score, std::numeric_limits<std::int32_t>::min());
}

}  // namespace
