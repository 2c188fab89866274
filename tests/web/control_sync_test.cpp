#include "control_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls.h"

namespace {

using shell::Damage;
using shell::DeviceRect;
using shell::deviceRectOf;

class Area : public TForm {
 public:
  using TForm::TForm;
};

// A bar at the bottom with two controls side by side in it, as the game's ground bar holds the
// button and the counters.
struct Bar {
  Area form{nullptr};
  TControl* bar = form.CreateComponent<TControl>("Bar");
  TControl* first = form.CreateComponent<TControl>("First");
  TControl* second = form.CreateComponent<TControl>("Second");

  Bar() {
    bar->SetParent(form);
    bar->Position = {0, 448};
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

TEST(WebDeviceRect, ChildrenAreOffsetByTheirParentsAndScaledEdgeByEdge) {
  Bar scene;
  struct Case {
    double scale;
    DeviceRect first;
    DeviceRect second;
  };
  const Case cases[] = {
      {1, {0, 448, 80, 480}, {80, 448, 145, 480}},
      {1.25, {0, 560, 100, 600}, {100, 560, 181, 600}},
      {1.5, {0, 672, 120, 720}, {120, 672, 218, 720}},
      {2, {0, 896, 160, 960}, {160, 896, 290, 960}},
      {3, {0, 1344, 240, 1440}, {240, 1344, 435, 1440}},
  };
  for (const Case& c : cases) {
    const DeviceRect first = deviceRectOf(*scene.first, c.scale);
    const DeviceRect second = deviceRectOf(*scene.second, c.scale);
    EXPECT_EQ(first, c.first) << "scale " << c.scale;
    EXPECT_EQ(second, c.second) << "scale " << c.scale;
    // Neighbours meet: no gap, no overlap.
    EXPECT_EQ(first.right, second.left) << "scale " << c.scale;
  }
}

TEST(WebDeviceRect, FarAwayNotANumberAndNegativeSizesStayDrawable) {
  Bar scene;
  scene.first->SetParent(scene.form);  // now also a child of the form: its own place counts
  TControl& control = *scene.first;
  control.Position = {16, 1.0e30f};
  EXPECT_EQ(deviceRectOf(control, 2).top, 2000000);  // held, not overflowed
  control.Position = {std::numeric_limits<float>::quiet_NaN(), -1.0e30f};
  const DeviceRect held = deviceRectOf(control, 1);
  EXPECT_EQ(held.left, 0);
  EXPECT_EQ(held.top, -1000000);
  control.Position = {10, 10};
  control.Height = -5;
  EXPECT_TRUE(deviceRectOf(control, 1).empty());
}

TEST(WebDamage, OverlappingRectanglesMergeAndSeparateOnesStaySeparate) {
  Damage damage;
  EXPECT_TRUE(damage.empty());
  damage.add({104, 0, 144, 177});  // a pipe's old place
  damage.add({94, 0, 134, 177});   // and its new one, a tick to the left
  damage.add({16, 200, 49, 225});  // the bird, elsewhere
  damage.add({5, 5, 5, 50});       // nothing
  ASSERT_EQ(damage.rects().size(), 2u);
  EXPECT_EQ(damage.rects()[0], (DeviceRect{94, 0, 144, 177}));
  EXPECT_EQ(damage.rects()[1], (DeviceRect{16, 200, 49, 225}));
  // A rectangle that bridges two makes one of all three.
  damage.add({40, 150, 100, 210});
  ASSERT_EQ(damage.rects().size(), 1u);
  EXPECT_EQ(damage.rects()[0], (DeviceRect{16, 0, 144, 225}));
  damage.addAll();
  EXPECT_TRUE(damage.all());
  damage.clear();
  EXPECT_TRUE(damage.empty());
}

TEST(WebDamage, PlacingDamagesOldAndNewPlaceOnlyWhenMoved) {
  Damage damage;
  DeviceRect shown{16, 200, 49, 225};
  EXPECT_FALSE(shell::placeAt(shown, {16, 200, 49, 225}, damage));
  EXPECT_TRUE(damage.empty());
  EXPECT_TRUE(shell::placeAt(shown, {16, 300, 49, 325}, damage));
  EXPECT_EQ(shown, (DeviceRect{16, 300, 49, 325}));
  ASSERT_EQ(damage.rects().size(), 2u);
  EXPECT_EQ(damage.rects()[0], (DeviceRect{16, 200, 49, 225}));
  EXPECT_EQ(damage.rects()[1], (DeviceRect{16, 300, 49, 325}));
}

}  // namespace
