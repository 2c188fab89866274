// The geometry every shell shares: the damage set and its one merge rule, Qt's region bands, the
// one rounding rule from logical units to device pixels, and where a control stands at a scale.

#include "geometry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "controls.h"

using geometry::Damage;
using geometry::Rect;

namespace {

class Area : public TForm {
 public:
  using TForm::TForm;
};

// A bar at the bottom with two controls side by side in it, as the game's ground bar holds the
// button and the counters (but not at the left edge, so that its offset counts both ways).
struct Bar {
  Area form{nullptr};
  TControl* bar = form.CreateComponent<TControl>("Bar");
  TControl* first = form.CreateComponent<TControl>("First");
  TControl* second = form.CreateComponent<TControl>("Second");

  Bar() {
    bar->SetParent(form);
    bar->Position = {6, 448};
    bar->Width = 378;
    bar->Height = 32;
    first->SetParent(*bar);
    first->Position = {0, 0};
    first->Width = 80;
    first->Height = 32;
    second->SetParent(*bar);
    second->Position = {80, 0};
    second->Width = 65;
    second->Height = 32;
  }
};

TEST(DamageRegion, KeepsDisjointRectanglesCoveringTheUnion) {
  const std::vector<std::vector<Rect>> cases = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}},
      {{2, 2, 4, 4}, {0, 0, 10, 10}},
      {{0, 0, 50, 200}, {-10, 0, 40, 200}, {30, 100, 60, 120}, {0, 0, 0, 5}},
      {{0, 0, 3, 3}, {3, 0, 6, 3}, {1, 1, 5, 2}},
      // side by side or one above another, but not of the same height or width: no join
      {{0, 0, 10, 10}, {10, 0, 20, 5}},
      {{10, 2, 20, 8}, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, {0, 10, 6, 20}},
      {{0, 10, 10, 20}, {2, 0, 10, 10}},
  };
  for (const auto& rects : cases) {
    Damage damage;
    std::vector<int> covered(std::size_t{100} * 300, 0);
    long long union_ = 0;
    for (const Rect& rect : rects) {
      damage.add(rect);
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          int& cell = covered[static_cast<std::size_t>(y) * 100 + (x + 20)];
          if (cell++ == 0) ++union_;
        }
      }
    }
    EXPECT_EQ(damage.area(), union_);
    std::vector<int> counted(std::size_t{100} * 300, 0);
    for (const Rect& rect : damage.rects()) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          EXPECT_EQ(counted[static_cast<std::size_t>(y) * 100 + (x + 20)]++, 0)
              << "pixel " << x << "," << y << " damaged twice";
          EXPECT_GT(covered[static_cast<std::size_t>(y) * 100 + (x + 20)], 0);
        }
      }
    }
  }
}

// Qt takes a region in bands only: anything else it paints and flushes wrongly, unchecked.
TEST(DamageRegion, InBandsCoversTheSameAreaInTheFormOfAWindowSystemRegion) {
  std::vector<std::vector<Rect>> cases = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}},
      {{0, 0, 3, 3}, {3, 0, 6, 3}, {1, 1, 5, 2}},  // side by side: one span
      {{0, 0, 4, 2}, {0, 2, 4, 5}, {6, 0, 8, 5}},  // one above another: one band
      {{0, 0, 4, 2}, {0, 4, 4, 6}},                // the same spans with a gap between
      // a scroll tick's pipes, the bird between them, and an empty one
      {{94, 0, 144, 177},
       {198, 0, 248, 73},
       {302, 0, 352, 297},
       {198, 152, 248, 448},
       {16, 200, 49, 250},
       {94, 248, 144, 448},
       {302, 360, 352, 448},
       {5, 5, 5, 9}},
      {},
  };
  std::uint32_t seed = 7;
  const auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int set = 0; set < 40; ++set) {
    std::vector<Rect> rects;
    for (int i = next(8); i-- > 0;) {
      const int left = next(60) - 10;
      const int top = next(40);
      rects.push_back({left, top, left + next(30), top + next(30)});
    }
    cases.push_back(rects);
  }
  for (const auto& rects : cases) {
    std::vector<Rect> bands = {{1, 2, 3, 4}};  // what it held before does not count
    geometry::inBands(rects, bands);
    std::vector<int> covered(std::size_t{100} * 500, 0);
    for (const Rect& rect : rects) {
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          covered[static_cast<std::size_t>(y) * 100 + (x + 20) / 4] |= 1 << ((x + 20) % 4);
        }
      }
    }
    std::vector<int> counted(std::size_t{100} * 500, 0);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const Rect& rect = bands[i];
      ASSERT_FALSE(rect.empty());
      for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
          int& cell = counted[static_cast<std::size_t>(y) * 100 + (x + 20) / 4];
          ASSERT_EQ(cell & (1 << ((x + 20) % 4)), 0) << "pixel " << x << "," << y << " twice";
          cell |= 1 << ((x + 20) % 4);
        }
      }
      if (i == 0) continue;
      const Rect& before = bands[i - 1];
      if (before.top == rect.top) {
        EXPECT_EQ(before.bottom, rect.bottom) << "a band of uneven height";
        EXPECT_LT(before.right, rect.left) << "spans touching or out of order";
      } else {
        EXPECT_LE(before.bottom, rect.top) << "bands out of order";
      }
    }
    EXPECT_EQ(counted, covered) << "not the area the rectangles cover";
    // A band right under another has other spans than it.
    for (std::size_t first = 0, end = 0; first < bands.size(); first = end) {
      end = first;
      while (end < bands.size() && bands[end].top == bands[first].top) ++end;
      std::size_t under = end;
      while (under < bands.size() && bands[under].top == bands[end].top) ++under;
      if (end == bands.size() || bands[end].top != bands[first].bottom) continue;
      bool same = under - end == end - first;
      for (std::size_t k = 0; same && k < end - first; ++k) {
        same = bands[first + k].left == bands[end + k].left &&
               bands[first + k].right == bands[end + k].right;
      }
      EXPECT_FALSE(same) << "a band at " << bands[end].top << " not joined to the one above";
    }
  }
}

// A piece joins a rectangle only where the two make one: the same top and bottom side by side, or
// the same left and right one above the other.
TEST(DamageRegion, JoinsOnlyPiecesThatCompleteARectangle) {
  const struct {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> kept;
  } cases[] = {
      {"a pipe's old and new place, a tick apart",
       {{104, 0, 144, 177}, {94, 0, 134, 177}},
       {{94, 0, 144, 177}}},
      {"the bird a fall step lower",
       {{16, 200, 49, 225}, {16, 225, 49, 250}},
       {{16, 200, 49, 250}}},
      {"side by side, the second less high",
       {{0, 0, 10, 10}, {10, 0, 20, 5}},
       {{0, 0, 10, 10}, {10, 0, 20, 5}}},
      {"side by side, the first less high",
       {{10, 2, 20, 8}, {0, 0, 10, 10}},
       {{10, 2, 20, 8}, {0, 0, 10, 10}}},
      {"one above another, the lower narrower",
       {{0, 0, 10, 10}, {0, 10, 6, 20}},
       {{0, 0, 10, 10}, {0, 10, 6, 20}}},
      {"apart by a pixel", {{0, 0, 10, 10}, {11, 0, 20, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}}},
      {"nothing", {{5, 5, 5, 50}, {0, 0, -3, 4}}, {}},
  };
  for (const auto& c : cases) {
    Damage damage;
    for (const Rect& rect : c.added) damage.add(rect);
    EXPECT_EQ(damage.rects(), c.kept) << c.what;
    EXPECT_EQ(damage.empty(), c.kept.empty()) << c.what;
  }
}

TEST(DamageRegion, PlacingDamagesTheOldAndTheNewPlaceOnlyWhenMoved) {
  Damage damage;
  Rect shown{16, 200, 49, 225};
  EXPECT_FALSE(damage.place(shown, {16, 200, 49, 225}));
  EXPECT_TRUE(damage.empty());
  EXPECT_TRUE(damage.place(shown, {16, 300, 49, 325}));
  EXPECT_EQ(shown, (Rect{16, 300, 49, 325}));
  EXPECT_EQ(damage.rects(), (std::vector<Rect>{{16, 200, 49, 225}, {16, 300, 49, 325}}));
  damage.clear();
  EXPECT_TRUE(damage.empty());
}

TEST(DeviceRects, NeighboursMeetAtEveryScaleAndFarOrNegativeOnesStayBounded) {
  for (const double scale : {0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
    for (float x = 0; x < 50; x += 1) {
      const Rect left = geometry::deviceRect(x, 0, 33, 1, scale);
      const Rect right = geometry::deviceRect(x + 33, 0, 40, 1, scale);
      ASSERT_EQ(left.right, right.left) << "x " << x << " at " << scale;
    }
  }
  EXPECT_TRUE(geometry::deviceRect(10, 10, -5, 20, 2).empty());
  // Halves away from zero, on both sides of it, as every shell rounds.
  const struct {
    float x;
    double scale;
    int left;
  } halves[] = {{0.5f, 1, 1},    {1.5f, 1, 2},      {-0.5f, 1, -1}, {-1.5f, 1, -2},
                {0.4f, 1.25, 1}, {-0.4f, 1.25, -1}, {0.3f, 1.5, 0}, {-0.3f, 1.5, 0},
                {2.49f, 1, 2},   {-2.49f, 1, -2}};
  for (const auto& half : halves) {
    EXPECT_EQ(geometry::deviceRect(half.x, 0, 1, 1, half.scale).left, half.left)
        << half.x << " at " << half.scale;
  }
  const Rect far = geometry::deviceRect(1.0e30f, -1.0e30f, 1.0e30f, 3, 8);
  EXPECT_LE(far.left, 8000000);
  EXPECT_GE(far.top, -8000000);
}

TEST(DeviceRects, AControlIsOffsetByItsParentsAndScaledEdgeByEdge) {
  Bar scene;
  const struct {
    double scale = 1;
    Rect first;
    Rect second;
  } cases[] = {
      {1, {6, 448, 86, 480}, {86, 448, 151, 480}},
      {1.25, {8, 560, 108, 600}, {108, 560, 189, 600}},
      {1.5, {9, 672, 129, 720}, {129, 672, 227, 720}},
      {2, {12, 896, 172, 960}, {172, 896, 302, 960}},
      {3, {18, 1344, 258, 1440}, {258, 1344, 453, 1440}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(geometry::deviceRectOf(*scene.first, c.scale), c.first) << "scale " << c.scale;
    EXPECT_EQ(geometry::deviceRectOf(*scene.second, c.scale), c.second) << "scale " << c.scale;
    // The same with the parents given, as a compositor keeps them.
    const std::vector<const TControl*> parents{scene.bar};
    EXPECT_EQ(geometry::deviceRectOf(*scene.second, parents, c.scale), c.second);
  }
  // Far away, not a number, or of a negative size: still an int, and drawable.
  TControl& control = *scene.first;
  control.SetParent(scene.form);
  control.Position = {16, 1.0e30f};
  EXPECT_EQ(geometry::deviceRectOf(control, 2).top, 2000000);
  control.Position = {std::numeric_limits<float>::quiet_NaN(), -1.0e30f};
  EXPECT_EQ(geometry::deviceRectOf(control, 1).left, 0);
  EXPECT_EQ(geometry::deviceRectOf(control, 1).top, -1000000);
  control.Position = {10, 10};
  control.Height = -5;
  EXPECT_TRUE(geometry::deviceRectOf(control, 1).empty());
}

// What Qt repaints: the least of whole logical units that holds a device rectangle, and the least
// of device pixels that holds a logical one. Less by a unit or a pixel at any edge would leave
// something out.
TEST(DeviceRects, CoversAreTheLeastThatHoldAll) {
  const auto holds = [](const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
  };
  const auto inDevice = [](const Rect& logical, double scale) {  // exact for these scales
    return Rect{
        static_cast<int>(logical.left * scale * 8), static_cast<int>(logical.top * scale * 8),
        static_cast<int>(logical.right * scale * 8), static_cast<int>(logical.bottom * scale * 8)};
  };
  const auto eighths = [](const Rect& device) {
    return Rect{device.left * 8, device.top * 8, device.right * 8, device.bottom * 8};
  };
  for (const double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    for (const Rect& rect :
         {Rect{3, 4, 10, 12}, Rect{-3, -7, 1, 5}, Rect{0, 0, 1, 1}, Rect{377, 447, 379, 481}}) {
      const Rect logical = geometry::logicalCover(rect, scale);
      EXPECT_TRUE(holds(inDevice(logical, scale), eighths(rect))) << "scale " << scale;
      for (const Rect& less :
           {Rect{logical.left + 1, logical.top, logical.right, logical.bottom},
            Rect{logical.left, logical.top + 1, logical.right, logical.bottom},
            Rect{logical.left, logical.top, logical.right - 1, logical.bottom},
            Rect{logical.left, logical.top, logical.right, logical.bottom - 1}}) {
        EXPECT_FALSE(holds(inDevice(less, scale), eighths(rect))) << "scale " << scale;
      }
      const Rect device = geometry::deviceCover(rect, scale);
      EXPECT_TRUE(holds(eighths(device), inDevice(rect, scale))) << "scale " << scale;
      for (const Rect& less : {Rect{device.left + 1, device.top, device.right, device.bottom},
                               Rect{device.left, device.top + 1, device.right, device.bottom},
                               Rect{device.left, device.top, device.right - 1, device.bottom},
                               Rect{device.left, device.top, device.right, device.bottom - 1}}) {
        EXPECT_FALSE(holds(eighths(less), inDevice(rect, scale))) << "scale " << scale;
      }
    }
  }
}

}  // namespace
