// Storms of resizes through the real window, from nothing to 4000 x 4000, with clock ticks in
// between: the layout follows at once, in the model and in the widgets, and pairs recycled into
// a playfield too small for them get the openings the rules give.

#include <QCoreApplication>
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "shown_window.h"

namespace {

using skyhop::test::describe;

class Storm : public skyhop::test::ShownWindow<> {
 protected:
  // Empty when the playfield fills the client area above the 32-high ground bar and the bar's
  // contents keep their strips, in the model and on screen; else what is out of place.
  std::string misalignedAt(QSize client) const {
    const int width = client.width();
    const int height = client.height();
    if (form.ClientWidth != width || form.ClientHeight != height) {
      return "model client " + std::to_string(form.ClientWidth) + "x" +
             std::to_string(form.ClientHeight);
    }
    const std::pair<const TControl*, QRect> layout[] = {
        {form.Image1, QRect(0, 0, width, std::max(0, height - 32))},
        {form.Image9, QRect(0, height - 32, width, 32)},
        {form.Button1, QRect(0, 0, 80, 32)},
        {form.Label1, QRect(80, 0, 65, 32)},
        {form.Label2, QRect(145, 0, 72, 32)}};
    // The bar's contents show where the bar puts them.
    const auto shownWhere = [&](const TControl* control, const QRect& where) {
      return control->Parent() == form.Image9 ? where.translated(0, height - 32) : where;
    };
    for (const auto& [control, where] : layout) {
      const QRect model(static_cast<int>(control->Position.X),
                        static_cast<int>(control->Position.Y), static_cast<int>(control->Width),
                        static_cast<int>(control->Height));
      if (model != where) return control->Name + " at " + describe(model) + " in the model";
      if (window.shownRect(*control) != shownWhere(control, where)) {
        return control->Name + " shown at " + describe(window.shownRect(*control));
      }
    }
    return {};
  }

  // Resizes, checks the layout, then lets both clocks tick and checks the widgets again.
  // Empty when all went well, else what went wrong first.
  std::string stormThrough(const std::vector<QSize>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      window.resize(sizes[i]);
      // The window may keep a minimum size of its own (a window of no size at all is not one).
      const QSize size = sizes[i].expandedTo(window.minimumSize());
      const std::string where = "resize " + std::to_string(i) + " to " +
                                std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                ": ";
      if (window.size() != size) return where + "window is " + describe(window.geometry());
      if (std::string wrong = misalignedAt(size); !wrong.empty()) return where + wrong;
      fallTick();
      scrollTick();
      if (std::string away = widgetsAwayFromModel(); !away.empty()) return where + away;
      // Now and then let the window paint at its odd size, as it would between events.
      if (i % 16 == 0) QCoreApplication::processEvents();
      ++stormed_;
    }
    return {};
  }

  void storm(const std::vector<QSize>& sizes) {
    ::testing::internal::CaptureStderr();
    const std::string failure = stormThrough(sizes);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure, "");
    // A handler that failed would only have been reported, not stopped the storm.
    EXPECT_EQ(reported.find("skyhop:"), std::string::npos) << reported;
  }

  int stormed_ = 0;
};

TEST_F(Storm, EveryClientSizeFromNothingTo4000RealignsAtOnce) {
  std::vector<QSize> sizes;
  // A sweep along the diagonal and across it...
  for (int step = 0; step <= 4000; step += 40) {
    sizes.emplace_back(step, step);
    sizes.emplace_back(4000 - step, step);
  }
  // ...every client height up to 160 (playfields of 0 to 128 and none at all), at widths on
  // both sides of a pipe's and of the bird's...
  constexpr int kWidths[] = {0, 1, 39, 40, 41, 49, 50, 80, 217, 378, 1000, 4000};
  for (int height = 0; height <= 160; ++height) {
    for (int width : kWidths) sizes.emplace_back(width, height);
  }
  // ...and sizes at random, back and forth.
  std::mt19937 random(71);
  std::uniform_int_distribution<int> extent(0, 4000);
  for (int i = 0; i < 400; ++i) sizes.emplace_back(extent(random), extent(random));
  storm(sizes);
  std::cout << "storm: " << stormed_ << " sizes" << std::endl;
}

TEST_F(Storm, PairsRecycledIntoATinyPlayfieldGetWhatTheRulesGive) {
  const std::pair<TImage*, TImage*> pairs[] = {
      {form.Image3, form.Image2}, {form.Image4, form.Image5}, {form.Image7, form.Image6}};
  for (int playfield = 0; playfield <= 120; ++playfield) {
    SCOPED_TRACE("playfield " + std::to_string(playfield) + " high");
    window.resize(378, playfield + 32);
    ASSERT_EQ(form.Image1->Height, playfield);
    // The next scroll tick takes every pair past the left edge.
    for (const auto& [top, bottom] : pairs) top->Position.X = bottom->Position.X = 5;
    scrollTick();
    for (const auto& [top, bottom] : pairs) {
      SCOPED_TRACE(top->Name);
      ASSERT_EQ(top->Position.X, 378 - 40);
      // Above 100 the top pipe takes a whole height short of the playfield less 100; below, a
      // draw from an empty range is 0.
      if (playfield > 100) {
        EXPECT_GE(top->Height, 0);
        EXPECT_LT(top->Height, playfield - 100);
        EXPECT_EQ(top->Height, std::floor(top->Height));
      } else {
        EXPECT_EQ(top->Height, 0);
      }
      EXPECT_EQ(bottom->Position.Y, top->Height + 70);
      EXPECT_EQ(bottom->Height, playfield - top->Height - 70);
      // A pipe squeezed to a negative height is drawn as nothing.
      EXPECT_EQ(window.shownRect(*top), QRect(338, 0, 40, static_cast<int>(top->Height)));
      EXPECT_EQ(window.shownRect(*bottom), QRect(338, static_cast<int>(bottom->Position.Y), 40,
                                                 std::max(0, static_cast<int>(bottom->Height))));
    }
    QCoreApplication::processEvents();
  }
}

}  // namespace
