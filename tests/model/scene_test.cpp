/*
 * Builds TForm1 and checks the scene it starts with and how that scene answers a resize. Its
 * controls must come in creation order with set positions, sizes, alignments and parents. Its
 * pictures, texts, tab order and timers must hold their start values. SetClientSize must realign
 * only the client-aligned playfield and the bottom-aligned ground bar with its children. The pipes
 * and the bird must keep their places.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "rules.h"

namespace {

// A control's expected name, start geometry and alignment, and the name of its parent.
struct ExpectedControl {
  const char* name;
  float x, y, width, height;
  TAlignLayout align;
  const char* parent;
};

// clang-format off
constexpr ExpectedControl kStartScene[] = {
    {"Image1", 0, 0, 378, 448, TAlignLayout::Client, "Form1"},
    {"Image2", 104, 248, 40, 201, TAlignLayout::None, "Form1"},
    {"Image3", 104, 0, 40, 177, TAlignLayout::None, "Form1"},
    {"Image4", 208, 0, 40, 73, TAlignLayout::None, "Form1"},
    {"Image5", 208, 152, 40, 296, TAlignLayout::None, "Form1"},
    {"Image6", 312, 360, 40, 88, TAlignLayout::None, "Form1"},
    {"Image7", 312, 0, 40, 297, TAlignLayout::None, "Form1"},
    {"Image8", 16, 200, 33, 25, TAlignLayout::None, "Form1"},
    {"Image9", 0, 448, 378, 32, TAlignLayout::Bottom, "Form1"},
    {"Button1", 0, 0, 80, 32, TAlignLayout::Left, "Image9"},
    {"Label1", 80, 0, 65, 32, TAlignLayout::Left, "Image9"},
    {"Label2", 145, 0, 72, 32, TAlignLayout::Left, "Image9"},
};
// clang-format on

std::vector<const TControl*> controlsInCreationOrder(const TForm1& form) {
  // Only components that are controls are kept, so the table of twelve leaves the timers out;
  // Components() gives them in creation order.
  std::vector<const TControl*> controls;
  for (const auto& component : form.Components()) {
    if (const auto* control = dynamic_cast<const TControl*>(component.get())) {
      controls.push_back(control);
    }
  }
  return controls;
}

TEST(Scene, FreshSceneHasTheStartValuesInCreationOrder) {
  TForm1 form(nullptr);
  const auto controls = controlsInCreationOrder(form);
  // ASSERT rather than EXPECT, so that indexing the table below stays in range.
  ASSERT_EQ(controls.size(), std::size(kStartScene));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ExpectedControl& expected = kStartScene[i];
    const TControl& control = *controls[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(control.Name, expected.name);
    EXPECT_EQ(control.Position.X, expected.x);
    EXPECT_EQ(control.Position.Y, expected.y);
    EXPECT_EQ(control.Width, expected.width);
    EXPECT_EQ(control.Height, expected.height);
    EXPECT_EQ(control.Align, expected.align);
    // The parent is read through TComponent for its Name: Form1 for the pictures, Image9 for the
    // button and both labels.
    EXPECT_EQ(dynamic_cast<const TComponent*>(control.Parent())->Name, expected.parent);
  }
}

TEST(Scene, FormFieldsPicturesTextsAndTimers) {
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption, "Form1");
  // The form's client size comes from rules, not from the table above.
  EXPECT_EQ(form.ClientWidth, rules::ClientWidth);
  EXPECT_EQ(form.ClientHeight, rules::ClientHeight);
  // True when a key-down handler has been set.
  EXPECT_TRUE(form.OnKeyDown);

  // Image3, Image4 and Image7 show the upward pipe and Image2, Image5 and Image6 the bottom pipe;
  // Image8 shows the bird.
  const std::pair<TImage*, const char*> pictures[] = {
      {form.Image1, "bg"},     {form.Image2, "pipeBottom"}, {form.Image3, "pipeUp"},
      {form.Image4, "pipeUp"}, {form.Image5, "pipeBottom"}, {form.Image6, "pipeBottom"},
      {form.Image7, "pipeUp"}, {form.Image8, "bird"},       {form.Image9, "fg"}};
  for (const auto& [image, picture] : pictures) {
    EXPECT_EQ(image->Bitmap, picture) << image->Name;
    EXPECT_EQ(image->WrapMode, TImageWrapMode::Stretch) << image->Name;
  }

  EXPECT_EQ(form.Button1->StyleLookup, "arrowuptoolbutton");
  EXPECT_EQ(form.Button1->Text, "Button1");
  EXPECT_TRUE(form.Button1->OnClick);
  EXPECT_EQ(form.Label1->Text, "0");
  EXPECT_EQ(form.Label2->Text, "0");
  // Button1, Label1 and Label2 take tab orders 0, 1 and 2, the order they were made in.
  EXPECT_EQ((std::array{form.Button1->TabOrder, form.Label1->TabOrder, form.Label2->TabOrder}),
            (std::array{0, 1, 2}));

  for (const TTimer* timer : {form.Timer1, form.Timer2}) {
    // Both timers start enabled at a 1000 interval, each with a handler.
    EXPECT_EQ(timer->Interval, 1000u) << timer->Name;
    EXPECT_TRUE(timer->Enabled) << timer->Name;
    EXPECT_TRUE(timer->OnTimer) << timer->Name;
  }
}

// With the ground bar 32 high, a 500 by 600 client area gives the playfield 500 by 568 and puts
// the bar at y 568.
TEST(Scene, ResizeRealignsPlayfieldAndGroundButNotPipesOrBird) {
  TForm1 form(nullptr);
  form.SetClientSize(500, 600);

  EXPECT_EQ((std::array{form.Image1->Position.X, form.Image1->Position.Y, form.Image1->Width,
                        form.Image1->Height}),
            (std::array{0.0f, 0.0f, 500.0f, 568.0f}));
  EXPECT_EQ((std::array{form.Image9->Position.X, form.Image9->Position.Y, form.Image9->Width,
                        form.Image9->Height}),
            (std::array{0.0f, 600.0f - rules::GroundBarHeight, 500.0f,
                        static_cast<float>(rules::GroundBarHeight)}));
  // The ground bar's children keep their strips from the left.
  EXPECT_EQ(form.Label2->Position.X, 145);
  // The left-aligned children take the bar's height.
  EXPECT_EQ(form.Label2->Height, rules::GroundBarHeight);

  // A second fresh form gives the start geometry to compare against.
  TForm1 untouched(nullptr);
  for (auto [moved, start] : {std::pair{form.Image2, untouched.Image2},
                              {form.Image3, untouched.Image3},
                              {form.Image4, untouched.Image4},
                              {form.Image5, untouched.Image5},
                              {form.Image6, untouched.Image6},
                              {form.Image7, untouched.Image7},
                              {form.Image8, untouched.Image8}}) {
    EXPECT_EQ((std::array{moved->Position.X, moved->Position.Y, moved->Width, moved->Height}),
              (std::array{start->Position.X, start->Position.Y, start->Width, start->Height}))
        << moved->Name;
  }
}

// A client area 10 high puts the 32-high bar at 10 - 32 = -22.
TEST(Scene, ClientAreaSmallerThanTheGroundBarLeavesAnEmptyPlayfield) {
  TForm1 form(nullptr);
  form.SetClientSize(0, 10);
  EXPECT_EQ(form.Image9->Position.Y, -22);
  EXPECT_EQ(form.Image9->Width, 0);
  EXPECT_EQ(form.Image1->Width, 0);
  // The playfield's height stops at 0 instead of going negative.
  EXPECT_EQ(form.Image1->Height, 0);
}

}  // namespace
