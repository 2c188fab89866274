// The real Qt window over the game's form, under the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "Unit1.h"
#include "form_window.h"
#include "pictures.h"
#include "shown_window.h"

namespace {

class Window : public skyhop::test::ShownWindow<> {
 protected:
  QRect viewGeometry(const TControl& control) const { return view(control)->geometry(); }
  QToolButton* button() const { return qobject_cast<QToolButton*>(view(*form.Button1)); }
  void expectWidgetsMatchModel() const { EXPECT_TRUE(widgetsMatchModel()); }
};

TEST_F(Window, ShowsTheFormTitleAndClientSize) {
  EXPECT_EQ(window.windowTitle(), "Form1");
  EXPECT_EQ(window.size(), QSize(378, 480));
  expectWidgetsMatchModel();
  EXPECT_EQ(viewGeometry(*form.Image8), QRect(16, 200, 33, 25));
  EXPECT_EQ(viewGeometry(*form.Label2), QRect(145, 0, 72, 32));  // inside the ground bar
}

TEST_F(Window, WidgetsFollowTheModelAfterTicksHitsAndResizes) {
  form.Image8->Position.Y = 60;  // a tick puts it level with pair 1's top pipe
  form.Image3->Position.X = form.Image2->Position.X = 45;
  window.dispatch("tick", [this] { form.Timer1Timer(form.Timer1); });
  EXPECT_EQ(form.Label2->Text, "1");
  // The pair goes to the window's outer width, frame included, as the window system says.
  EXPECT_EQ(form.Image3->Position.X, window.frameGeometry().width());
  expectWidgetsMatchModel();

  window.dispatch("tick", [this] { form.Timer2Timer(form.Timer2); });
  expectWidgetsMatchModel();

  window.resize(500, 600);
  EXPECT_EQ(form.ClientWidth, 500);
  EXPECT_EQ(form.Image1->Height, 568);
  EXPECT_EQ(viewGeometry(*form.Image9), QRect(0, 568, 500, 32));
  expectWidgetsMatchModel();
}

TEST_F(Window, NegativePipeHeightIsDrawnAsNothing) {
  form.Image6->Height = -20;
  window.dispatch("shrink", [] {});
  EXPECT_EQ(viewGeometry(*form.Image6).height(), 0);
}

TEST_F(Window, HandlerExceptionIsReportedAndPlayGoesOn) {
  form.Label2->Text = "not a number";
  form.Image8->Position.Y = 60;
  form.Image3->Position.X = form.Image2->Position.X = 45;
  form.Timer1->Interval = 5;
  window.startTimers();
  ::testing::internal::CaptureStderr();
  // Waits for the first tick however busy the machine is; the fall comes before the failure.
  EXPECT_TRUE(QTest::qWaitFor([this] { return form.Image8->Position.Y != 60; }, 5000));
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("Timer1.OnTimer failed: 'not a number' is not a valid integer value"),
            std::string::npos)
      << reported;
  // The loop went on: the clocks still tick and input still reaches the form.
  const float y = form.Image8->Position.Y;
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Image8->Position.Y > y; }, 5000));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Window, TimersArePreciseOnesForEachEnabledClock) {
  form.Timer2->Enabled = false;
  window.startTimers();
  ASSERT_EQ(window.timers().size(), 1u);
  EXPECT_EQ(window.timers()[0]->interval(), 1000);
  EXPECT_EQ(window.timers()[0]->timerType(), Qt::PreciseTimer);
  EXPECT_TRUE(window.timers()[0]->isActive());
}

// Keys sent to whichever widget holds the focus, with the lift each should give.
struct KeyRoute {
  const char* what;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool buttonFocused;
  float lift;
};

class KeyRoutes : public Window, public ::testing::WithParamInterface<KeyRoute> {};

TEST_P(KeyRoutes, ReachTheGameAsDescribed) {
  const KeyRoute& route = GetParam();
  QWidget* target = &window;
  if (route.buttonFocused) {
    button()->setFocus();
    ASSERT_TRUE(button()->hasFocus());
    target = button();
  }
  QTest::keyClick(target, route.key, route.modifiers);
  EXPECT_EQ(form.Image8->Position.Y, 200 - route.lift);
  EXPECT_EQ(viewGeometry(*form.Image8).y(), static_cast<int>(200 - route.lift));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keyboard, KeyRoutes, ::testing::Values(
    KeyRoute{"Up", Qt::Key_Up, Qt::NoModifier, false, 15},
    KeyRoute{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, false, 15},
    KeyRoute{"KeypadUp", Qt::Key_Up, Qt::KeypadModifier, false, 15},
    KeyRoute{"Down", Qt::Key_Down, Qt::NoModifier, false, 0},
    KeyRoute{"Space", Qt::Key_Space, Qt::NoModifier, false, 0},
    KeyRoute{"FocusedUp", Qt::Key_Up, Qt::NoModifier, true, 15},
    KeyRoute{"FocusedShiftUp", Qt::Key_Up, Qt::ShiftModifier, true, 15},
    KeyRoute{"FocusedSpace", Qt::Key_Space, Qt::NoModifier, true, 15},
    KeyRoute{"FocusedReturn", Qt::Key_Return, Qt::NoModifier, true, 15},
    KeyRoute{"FocusedKeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true, 15},
    KeyRoute{"FocusedShiftSpace", Qt::Key_Space, Qt::ShiftModifier, true, 0},
    KeyRoute{"FocusedCtrlReturn", Qt::Key_Return, Qt::ControlModifier, true, 0},
    KeyRoute{"FocusedDown", Qt::Key_Down, Qt::NoModifier, true, 0},
    KeyRoute{"FocusedLetter", Qt::Key_W, Qt::NoModifier, true, 0},
    KeyRoute{"FocusedEscape", Qt::Key_Escape, Qt::NoModifier, true, 0}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

TEST_F(Window, EveryAutoRepeatedKeyDownIsAFlapOfItsOwn) {
  for (bool focused : {false, true}) {
    QWidget* target = focused ? static_cast<QWidget*>(button()) : &window;
    if (focused) button()->setFocus();
    const Qt::Key key = focused ? Qt::Key_Space : Qt::Key_Up;
    const float before = form.Image8->Position.Y;
    for (int i = 0; i < 5; ++i) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), /*autorep=*/i > 0);
      QApplication::sendEvent(target, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(form.Image8->Position.Y, before - 75) << (focused ? "Space on button" : "Up");
  }
}

TEST_F(Window, ClickingTheButtonFlapsAndFocusesIt) {
  // Activation leaves the focus with the window, so Space does nothing until the button is chosen.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_FALSE(button()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(form.Image8->Position.Y, 200);

  QTest::mouseClick(button(), Qt::LeftButton);
  EXPECT_EQ(form.Image8->Position.Y, 185);
  EXPECT_TRUE(button()->hasFocus());
  // It shows its arrow icon and no caption.
  EXPECT_FALSE(button()->icon().isNull());
  EXPECT_EQ(button()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// Stretch fills the rectangle exactly; Fit keeps the picture's proportions, centred.
TEST(Pictures, WrapModesFillOrFitTheRectangle) {
  for (const TImageWrapMode mode : {TImageWrapMode::Stretch, TImageWrapMode::Fit}) {
    TForm form(nullptr);
    form.ClientWidth = 200;
    form.ClientHeight = 52;
    auto* image = form.CreateComponent<TImage>("Image");
    image->SetParent(form);
    image->Bitmap = "bird";  // 38 x 26: fitted into 200 x 52 it is 76 x 52, from x 62 to 138
    image->WrapMode = mode;
    image->Width = 200;
    image->Height = 52;
    shell::FormWindow window(form);
    QImage shown(200, 52, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    window.viewOf(*image)->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const bool fitted = mode == TImageWrapMode::Fit;
    EXPECT_EQ(qAlpha(shown.pixel(40, 26)), fitted ? 0 : 255) << "left of the middle";
    EXPECT_EQ(qAlpha(shown.pixel(100, 26)), 255) << "the middle";
    EXPECT_EQ(qAlpha(shown.pixel(160, 26)), fitted ? 0 : 255) << "right of the middle";
  }
}

TEST(Pictures, AMissingPictureIsAClearErrorNamingIt) {
  try {
    shell::pictureNamed("noSuchPicture");
    ADD_FAILURE() << "a missing picture was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(":/pictures/noSuchPicture.png"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(shell::pictureNamed("bird").normal.size(), QSize(38, 26));
  EXPECT_EQ(shell::pictureNamed("bird").forPixelRatio(2).size(), QSize(76, 52));
}

}  // namespace
