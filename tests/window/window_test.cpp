// The real Qt window over the game's form, under the offscreen platform.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "form_window.h"
#include "pictures.h"
#include "rules.h"
#include "shown_window.h"

namespace {

class Window : public skyhop::test::ShownWindow<> {
 protected:
  QRect viewGeometry(const TControl& control) const { return window.shownRect(control); }
  QToolButton* button() const { return qobject_cast<QToolButton*>(view(*form.Button1)); }
  void expectWidgetsMatchModel() const { EXPECT_TRUE(widgetsMatchModel()); }
};

TEST_F(Window, ShowsTheFormTitleAndClientSize) {
  EXPECT_EQ(window.windowTitle(), "Form1");
  EXPECT_EQ(window.size(), QSize(rules::ClientWidth, rules::ClientHeight));
  expectWidgetsMatchModel();
  EXPECT_EQ(viewGeometry(*form.Image8),
            QRect(rules::BirdLeft, rules::BirdTop, rules::BirdWidth, rules::BirdHeight));
  EXPECT_EQ(viewGeometry(*form.Label2), QRect(145, 448, 72, 32));  // inside the ground bar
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

// Counts a widget's paint events and what they covered.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  QRegion painted;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

long long areaOf(const QRegion& region) {
  long long area = 0;
  for (const QRect& rect : region) area += static_cast<long long>(rect.width()) * rect.height();
  return area;
}

// However many pictures move, a tick is one paint event of the pictures' widget, and it covers
// their old and new places and nothing else: not the still sky between them.
TEST_F(Window, ATickRepaintsWhatMovedInOnePaintEvent) {
  QCoreApplication::processEvents();
  PaintRecorder recorder(view(*form.Image1));
  scrollTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.paints, 1);
  // Six pipes stepping to the left: a pipe's width and a step of columns down each one's
  // visible height (a bottom pipe's end under the opaque ground bar shows nothing of it).
  using namespace rules;
  const long long moved = PipeWidth + ScrollStep;
  EXPECT_EQ(areaOf(recorder.painted),
            moved * (177 + (PlayfieldHeight - 248) + 73 + 296 + 88 + 297));
  QRegion pipes;
  for (const int left : PairLefts) pipes += QRegion(left - ScrollStep, 0, moved, ClientHeight);
  EXPECT_EQ(areaOf(recorder.painted - pipes), 0) << "a part repainted where no pipe was or is";

  recorder.paints = 0;
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.paints, 0) << "repainted with nothing changed";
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

QTimer* clockNamed(const shell::FormWindow& window, const char* name) {
  for (QTimer* clock : window.timers()) {
    if (clock->objectName() == name) return clock;
  }
  return nullptr;
}

// A clock going off just as the window's timer would: its timeout signal.
void fire(QTimer* clock) { ASSERT_TRUE(QMetaObject::invokeMethod(clock, "timeout")); }

TEST_F(Window, EachOfTheTwoClocksTicksEverySecondAndDrivesOnlyItsOwnHandler) {
  window.startTimers();
  ASSERT_EQ(window.timers().size(), 2u);
  QTimer* fall = clockNamed(window, "Timer1");
  QTimer* scroll = clockNamed(window, "Timer2");
  ASSERT_TRUE(fall && scroll);
  for (QTimer* clock : {fall, scroll}) {
    SCOPED_TRACE(clock->objectName().toStdString());
    EXPECT_EQ(clock->interval(), rules::TickInterval);
    EXPECT_EQ(clock->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(clock->isActive());
    EXPECT_FALSE(clock->isSingleShot());
  }

  using namespace rules;
  fire(fall);
  EXPECT_EQ(form.Image8->Position.Y, BirdTop + FallStep);
  EXPECT_EQ(form.Image3->Position.X, PairLefts[0]) << "the fall clock scrolled";
  fire(scroll);
  EXPECT_EQ(form.Image8->Position.Y, BirdTop + FallStep) << "the scroll clock made the bird fall";
  EXPECT_EQ(form.Image3->Position.X, PairLefts[0] - ScrollStep);
  EXPECT_EQ(form.Image6->Position.X, PairLefts[2] - ScrollStep);
  expectWidgetsMatchModel();
}

// Which of the two clocks' handlers fails at every tick.
class FailingClock : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailingClock, DoesNotStopTheOtherOneNorItself) {
  // Each handler runs the form's own and counts; the chosen one then fails. The clocks run
  // faster than the game's second so that the test need not wait for several of them.
  const std::string failing = GetParam();
  int falls = 0, scrolls = 0;
  const auto wrap = [&](TTimer* timer, int& count) {
    timer->OnTimer = [this, timer, &count, failing, handler = timer->OnTimer](TObject* sender) {
      handler(sender);
      ++count;
      if (timer->Name == failing) throw std::runtime_error("this clock fails");
    };
    timer->Interval = 10;
  };
  wrap(form.Timer1, falls);
  wrap(form.Timer2, scrolls);
  window.startTimers();
  ::testing::internal::CaptureStderr();
  const bool bothTicked = QTest::qWaitFor([&] { return falls >= 4 && scrolls >= 4; }, 10000);
  for (QTimer* clock : window.timers()) clock->stop();
  const std::string reported = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(bothTicked) << falls << " fall ticks, " << scrolls << " scroll ticks";
  const int failures = failing == "Timer1" ? falls : scrolls;
  EXPECT_NE(reported.find("skyhop: " + failing + ".OnTimer failed: this clock fails"),
            std::string::npos)
      << reported;
  std::size_t reports = 0;
  for (auto at = reported.find("failed"); at != std::string::npos;
       at = reported.find("failed", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, static_cast<std::size_t>(failures));
  // Both handlers did their work at every tick, failing or not.
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop + rules::FallStep * falls);
  expectWidgetsMatchModel();
}

INSTANTIATE_TEST_SUITE_P(Clocks, FailingClock, ::testing::Values("Timer1", "Timer2"));

// Which keys flap, with the focus on the window or on the button, auto-repeated or not: the
// table of shell behaviours (table_test.cpp).

TEST_F(Window, ClickingTheButtonFlapsAndFocusesIt) {
  // Activation leaves the focus with the window, so Space does nothing until the button is chosen.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_FALSE(button()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop);

  QTest::mouseClick(button(), Qt::LeftButton);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - rules::FlapStep);
  EXPECT_TRUE(button()->hasFocus());
  // It shows its arrow icon and no caption.
  EXPECT_FALSE(button()->icon().isNull());
  EXPECT_EQ(button()->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// The keyboard as the desktop gives it: pictures and labels never take it, and the up button is
// the only control that does, by a click or by Tab.
class Focus : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // A click as the window system hands it in: to the widget under the pointer.
  void clickAt(QPoint at) {
    QWidget* under = window.childAt(at);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
  }
  // Keys as the window system hands them in: to whichever widget holds the keyboard.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
  }
  // A flap when the button held the keyboard and made Space a click, else 0.
  float liftOfSpace() {
    const float before = form.Image8->Position.Y;
    press(Qt::Key_Space);
    return before - form.Image8->Position.Y;
  }
};

TEST_F(Focus, NoPictureOrLabelNorTheWindowTakesTheKeyboardByClickOrTab) {
  EXPECT_EQ(window.focusPolicy() & (Qt::TabFocus | Qt::ClickFocus), 0);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->focusPolicy(), widget == button() ? Qt::StrongFocus : Qt::NoFocus);
  }
}

TEST_F(Focus, ClicksOnPicturesAndLabelsLeaveTheKeyboardWhereItIs) {
  // At start it stays with the window: Space is still no flap after a click on the sky.
  clickAt({70, 30});
  EXPECT_EQ(QApplication::focusWidget(), &window);
  EXPECT_EQ(liftOfSpace(), 0);

  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_TRUE(button()->hasFocus());
  // The bird stands a flap up now, and every Space below lifts it by another.
  const struct {
    TControl* control = nullptr;
    QPoint at;
  } spots[] = {
      {form.Image8, {30, 195}},   // the bird
      {form.Image1, {70, 30}},    // the sky
      {form.Image3, {124, 50}},   // a top pipe
      {form.Image5, {228, 400}},  // a bottom pipe
      {form.Image9, {300, 464}},  // the ground bar right of the counters
      {form.Label1, {110, 464}},  // the score
      {form.Label2, {180, 464}},  // the hits
  };
  for (const auto& spot : spots) {
    SCOPED_TRACE(spot.control->Name);
    ASSERT_EQ(window.childAt(spot.at), window.viewOf(*spot.control));
    clickAt(spot.at);
    EXPECT_TRUE(button()->hasFocus());
    EXPECT_EQ(liftOfSpace(), rules::FlapStep);
  }
}

TEST_F(Focus, TabAndShiftTabGiveTheButtonTheKeyboardAndKeepItThere) {
  const struct {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
  } sequences[] = {
      {"Tab first", {{Qt::Key_Tab, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Backtab, Qt::ShiftModifier}}},
      {"Shift+Tab first",
       {{Qt::Key_Backtab, Qt::ShiftModifier},
        {Qt::Key_Backtab, Qt::ShiftModifier},
        {Qt::Key_Tab, {}}}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    window.setFocus();  // back to the start: the window holds the keyboard
    ASSERT_EQ(liftOfSpace(), 0);
    int step = 0;
    for (const auto& [key, modifiers] : sequence.keys) {
      press(key, modifiers);
      EXPECT_TRUE(button()->hasFocus()) << "after key " << ++step;
      EXPECT_EQ(liftOfSpace(), rules::FlapStep) << "after key " << step;
    }
  }
}

// A player hovering over the ground bar, and a screen reader, learn what each control is; a
// counter's name is then its hint, so the number it shows has to reach the reader some other way.
TEST_F(Window, HintsBecomeTooltipsAndAccessibleNamesAndCountersReadTheirNumber) {
  const std::pair<const TControl*, std::string> hinted[] = {
      {form.Button1, "Flap (Up arrow)"}, {form.Label1, "Score"}, {form.Label2, "Hits"}};
  for (const auto& [control, hint] : hinted) {
    SCOPED_TRACE(control->Name);
    QWidget* view = window.viewOf(*control);
    EXPECT_EQ(view->toolTip().toStdString(), hint);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name).toStdString(),
              hint);
  }
  EXPECT_EQ(window.viewOf(*form.Image8)->toolTip().toStdString(), "")
      << "a control without a hint has none";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window)
      << "the form is presented as a window";

  QAccessibleInterface* hits = QAccessible::queryAccessibleInterface(window.viewOf(*form.Label2));
  EXPECT_EQ(hits->text(QAccessible::Description).toStdString(), "0");
  form.Image8->Position.Y = 60;  // a tick puts it level with pair 1's top pipe
  form.Image3->Position.X = form.Image2->Position.X = 45;
  window.dispatch("tick", [this] { form.Timer1Timer(form.Timer1); });
  ASSERT_EQ(form.Label2->Text, "1");
  EXPECT_EQ(hits->text(QAccessible::Description).toStdString(), "1");
  EXPECT_EQ(qobject_cast<QLabel*>(window.viewOf(*form.Label2))->text().toStdString(), "1")
      << "the label still shows its number";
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
    // Where the picture is not, the window's own background shows.
    const QRgb background = window.palette().color(window.backgroundRole()).rgb();
    const auto picture = [&](int x) { return shown.pixel(x, 26) != background; };
    EXPECT_EQ(picture(40), !fitted) << "left of the middle";
    EXPECT_TRUE(picture(100)) << "the middle";
    EXPECT_EQ(picture(160), !fitted) << "right of the middle";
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
  EXPECT_EQ(shell::pictureNamed("bird").normal().size(), QSize(38, 26));
  EXPECT_EQ(shell::pictureNamed("bird").forPixelRatio(2).size(), QSize(76, 52));
}

}  // namespace
