// Handlers that fail, through the real window: each failure is reported on standard error with
// its message, what the handler changed before it failed is shown, and play goes on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "controls.h"
#include "form_window.h"
#include "rtl.h"
#include "shown_window.h"

namespace {

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A form whose handlers fail on purpose: every other click, two ticks in three (one of them with
// something that is not an exception class at all) and the Escape key.
class FailingForm : public TForm {
 public:
  explicit FailingForm(TComponent* AOwner) : TForm(AOwner) {
    Name = "FailingForm";
    ClientWidth = Width = 200;
    ClientHeight = 100;
    Button = CreateComponent<TButton>("Button");
    Button->SetParent(*this);
    Button->Width = 80;
    Button->Height = 32;
    Button->OnClick = [this](TObject*) {
      ++clicks;
      Button->Position.X += 1;  // done before the failure, so it must show
      if (clicks % 2 == 1) throw std::runtime_error("click " + std::to_string(clicks) + " refused");
    };
    Clock = CreateComponent<TTimer>("Clock");
    Clock->Interval = 1;
    Clock->OnTimer = [this](TObject*) {
      ++ticks;
      if (ticks % 3 == 1) throw std::logic_error("tick went wrong");
      if (ticks % 3 == 2) throw 42;
    };
    OnKeyDown = [this](TObject*, Word& Key, WideChar&, TShiftState) {
      ++keys;
      if (Key == vkEscape) StrToInt("Escape");
    };
    Realign();
  }

  TButton* Button = nullptr;
  TTimer* Clock = nullptr;
  int clicks = 0;
  int ticks = 0;
  int keys = 0;
};

using FailingHandlers = skyhop::test::ShownWindow<FailingForm>;

TEST_F(FailingHandlers, EachFailureIsReportedAndTheNextInputStillArrives) {
  QWidget* button = window.viewOf(*form.Button);
  ::testing::internal::CaptureStderr();
  // The last of the five clicks fails too: what it moved must still be shown.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->x(), 5);
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Up, Qt::Key_Escape, Qt::Key_A, Qt::Key_Escape}) {
    QTest::keyClick(&window, key);
  }
  const std::string reported = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(form.clicks, 5);
  EXPECT_EQ(form.keys, 5);
  for (const char* line : {"skyhop: Button.OnClick failed: click 1 refused\n",
                           "skyhop: Button.OnClick failed: click 3 refused\n",
                           "skyhop: Button.OnClick failed: click 5 refused\n"}) {
    EXPECT_EQ(occurrences(reported, line), 1) << line << reported;
  }
  EXPECT_EQ(occurrences(reported,
                        "skyhop: FailingForm.OnKeyDown failed: 'Escape' is not a valid integer "
                        "value\n"),
            3)
      << reported;
  EXPECT_EQ(occurrences(reported, "failed"), 6) << reported;
  EXPECT_TRUE(window.isVisible());
}

TEST_F(FailingHandlers, TheEventLoopKeepsRunningThroughFailingClocks) {
  window.startTimers();
  ::testing::internal::CaptureStderr();
  // Six ticks, however long a busy machine takes to give them.
  EXPECT_TRUE(QTest::qWaitFor([this] { return form.ticks >= 6; }, 10000));
  window.timers().front()->stop();
  // Input still gets through after all that (and the first click fails as ever).
  QTest::mouseClick(window.viewOf(*form.Button), Qt::LeftButton);
  const std::string reported = ::testing::internal::GetCapturedStderr();

  ASSERT_GE(form.ticks, 6) << "the clock stopped after a failure";
  EXPECT_EQ(occurrences(reported, "skyhop: Clock.OnTimer failed: tick went wrong\n"),
            (form.ticks + 2) / 3);
  EXPECT_EQ(occurrences(reported, "skyhop: Clock.OnTimer failed: unknown exception\n"),
            (form.ticks + 1) / 3);
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(occurrences(reported, "skyhop: Button.OnClick failed: click 1 refused\n"), 1);
}

}  // namespace
