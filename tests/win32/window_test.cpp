// The Win32 shell's window over the game's form: what it shows, and where keys, clicks, clocks,
// resizes and scale changes go.

#include <windows.h>
// After windows.h, which they need before them.
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures.h"
#include "rules.h"
#include "shell_fixture.h"

// Found by gtest's comparisons, which look beside RECT, in the global namespace.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

namespace {

using skyhop::test::holdKeys;
using skyhop::test::keyParam;
using skyhop::test::pumpMessages;
using skyhop::test::pumpUntil;
using skyhop::test::ShellWindow;

using Window = ShellWindow;

std::string text(const RECT& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
         std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
}

// Where a child window stands, in the form's client coordinates.
RECT childRect(HWND form, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int logicalOuterWidth(HWND window, UINT dpi) {
  RECT outer;
  GetWindowRect(window, &outer);
  return MulDiv(outer.right - outer.left, 96, static_cast<int>(dpi));
}

TEST_F(Window, ShowsTheFormTitleAndClientSizeInASizeableWindow) {
  wchar_t title[32] = {};
  GetWindowTextW(window(), title, 32);
  EXPECT_EQ(std::wstring(title), L"Form1");
  EXPECT_EQ(shell->dpi(), 96u);
  EXPECT_EQ(clientSize().cx, rules::ClientWidth);
  EXPECT_EQ(clientSize().cy, rules::ClientHeight);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW))
      << "caption, system menu, sizing frame, minimise and maximise boxes";
  EXPECT_EQ(shell->shownRect(*form.Image8), (RECT{16, 200, 49, 225}));
  EXPECT_EQ(shell->shownRect(*form.Label2), (RECT{145, 448, 217, 480})) << "inside the ground bar";
  EXPECT_EQ(childRect(window(), shell->windowOf(*form.Label2)), (RECT{145, 448, 217, 480}));
  EXPECT_EQ(childRect(window(), button()), (RECT{0, 448, 80, 480}));
  EXPECT_EQ(form.Width, logicalOuterWidth(window(), 96)) << "the outer width, frame included";
}

// A tick repaints the old and the new place of what moved, and nothing else: not what an opaque
// picture drawn over it hides.
TEST_F(Window, ATickInvalidatesOnlyWhereSomethingMoved) {
  UpdateWindow(window());  // the first frame painted: nothing is left to paint
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetUpdateRgn(window(), update, FALSE), NULLREGION);

  shell->dispatch("fall", [this] { form.Timer1Timer(form.Timer1); });  // the bird: 200 to 225
  HRGN expected = CreateRectRgn(16, 200, 49, 250);
  EXPECT_EQ(GetUpdateRgn(window(), update, FALSE), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(update, expected));
  UpdateWindow(window());

  shell->dispatch("scroll", [this] { form.Timer2Timer(form.Timer2); });  // every pipe 10 left
  SetRectRgn(expected, 0, 0, 0, 0);
  for (TImage* pipe :
       {form.Image2, form.Image3, form.Image4, form.Image5, form.Image6, form.Image7}) {
    const RECT now = shell->shownRect(*pipe);
    // The bottom pipes reach a unit below the playfield, under the opaque ground bar drawn over
    // them: nothing changes there.
    HRGN moved = CreateRectRgn(now.left, now.top, now.right + 10, std::min<LONG>(now.bottom, 448));
    CombineRgn(expected, expected, moved, RGN_OR);
    DeleteObject(moved);
  }
  GetUpdateRgn(window(), update, FALSE);
  EXPECT_TRUE(EqualRgn(update, expected));
  RECT bounds;
  GetRgnBox(update, &bounds);
  EXPECT_EQ(bounds, (RECT{94, 0, 352, 448})) << text(bounds);
  DeleteObject(expected);
  DeleteObject(update);
}

TEST_F(Window, ViewsFollowTheModelAfterTicksHitsAndResizes) {
  form.Image8->Position.Y = 60;  // a tick puts it level with pair 1's top pipe
  form.Image3->Position.X = form.Image2->Position.X = 45;
  shell->dispatch("tick", [this] { form.Timer1Timer(form.Timer1); });
  EXPECT_EQ(form.Label2->Text, "1");
  // The pair goes to the window's outer width, frame included, as the window system says.
  EXPECT_EQ(form.Image3->Position.X, static_cast<float>(logicalOuterWidth(window(), 96)));
  EXPECT_EQ(shell->shownRect(*form.Image8), (RECT{16, 85, 49, 110}));
  EXPECT_EQ(shell->shownRect(*form.Image3).left, form.Width);

  resizeClientTo(500, 600);
  EXPECT_EQ(form.ClientWidth, 500);
  EXPECT_EQ(form.ClientHeight, 600);
  EXPECT_EQ(form.Image1->Height, 568);
  EXPECT_EQ(shell->shownRect(*form.Image1), (RECT{0, 0, 500, 568}));
  EXPECT_EQ(shell->shownRect(*form.Image9), (RECT{0, 568, 500, 600}));
  EXPECT_EQ(childRect(window(), shell->windowOf(*form.Label2)), (RECT{145, 568, 217, 600}));
  EXPECT_EQ(childRect(window(), button()), (RECT{0, 568, 80, 600}));
  shell->dispatch("tick", [] {});
  EXPECT_EQ(form.Width, logicalOuterWidth(window(), 96));
}

TEST_F(Window, MinimisedTheSceneKeepsItsSize) {
  ShowWindow(window(), SW_MINIMIZE);
  pumpMessages();
  EXPECT_EQ(form.ClientWidth, rules::ClientWidth);
  EXPECT_EQ(form.Image1->Height, rules::PlayfieldHeight);
  ShowWindow(window(), SW_RESTORE);
  pumpMessages();
  EXPECT_EQ(form.ClientWidth, rules::ClientWidth);
  EXPECT_EQ(form.ClientHeight, rules::ClientHeight);
}

// Windows tells a per-monitor aware window of a new scale with WM_DPICHANGED and the rectangle it
// suggests; everything is then logical units times the new DPI / 96.
struct Scale {
  UINT dpi;
  SIZE client;
  RECT bird;
};

class Scales : public ShellWindow, public ::testing::WithParamInterface<Scale> {};

TEST_P(Scales, EverySizeIsLogicalUnitsTimesTheDpiOver96) {
  const Scale& scale = GetParam();
  changeDpi(scale.dpi);

  EXPECT_EQ(shell->dpi(), scale.dpi);
  EXPECT_EQ(clientSize().cx, scale.client.cx);
  EXPECT_EQ(clientSize().cy, scale.client.cy);
  EXPECT_EQ(form.ClientWidth, rules::ClientWidth) << "the same logical size";
  EXPECT_EQ(form.ClientHeight, rules::ClientHeight);
  EXPECT_EQ(shell->shownRect(*form.Image8), scale.bird) << text(shell->shownRect(*form.Image8));
  const auto device = [&](int logical) { return MulDiv(logical, static_cast<int>(scale.dpi), 96); };
  EXPECT_EQ(childRect(window(), button()), (RECT{0, device(448), device(80), device(480)}));
  shell->dispatch("tick", [] {});
  EXPECT_EQ(form.Width, logicalOuterWidth(window(), scale.dpi));

  // The labels' font is the system's message font at this DPI.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(
      SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, scale.dpi));
  LOGFONTW font = {};
  ASSERT_NE(GetObjectW(shell->labelFont(), sizeof font, &font), 0);
  EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight);
  EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(metrics.lfMessageFont.lfFaceName));
  NONCLIENTMETRICSW at96 = {};
  at96.cbSize = sizeof at96;
  ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof at96, &at96, 0, 96));
  EXPECT_NEAR(std::abs(font.lfHeight),
              std::abs(at96.lfMessageFont.lfHeight) * static_cast<int>(scale.dpi) / 96.0, 1.0)
      << "scaled with the DPI";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dpi, Scales, ::testing::Values(
    Scale{96, {378, 480}, {16, 200, 49, 225}},
    Scale{120, {473, 600}, {20, 250, 61, 281}},
    Scale{144, {567, 720}, {24, 300, 74, 338}},
    Scale{192, {756, 960}, {32, 400, 98, 450}},
    Scale{288, {1134, 1440}, {48, 600, 147, 675}}),
    [](const auto& info) { return std::to_string(info.param.dpi); });
// clang-format on

TEST(Pictures, TheFinerDrawingsAreUsedAboveScaleOne) {
  const shell::EmbeddedPicture& bird = shell::pictureNamed("bird");
  EXPECT_EQ(bird.forScale(1.0).width, 38);
  EXPECT_EQ(bird.forScale(1.0).height, 26);
  EXPECT_EQ(bird.forScale(1.5).width, 76);
  EXPECT_EQ(bird.forScale(1.5).height, 52);
}

// Each picture as the program carries it, decoded into premultiplied pixels: of the committed
// size, no channel above its pixel's alpha, marked opaque exactly when no pixel lets anything
// through, and the bird's edges see-through and antialiased around a solid body.
TEST(Pictures, EveryPictureDecodesPremultipliedAtBothScales) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  for (const Case& picture : {Case{"bg", 288, 512}, Case{"fg", 306, 118}, Case{"pipeUp", 52, 242},
                              Case{"pipeBottom", 52, 378}, Case{"bird", 38, 26}}) {
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(picture.name) + " at " + std::to_string(scale));
      const composition::Pixels& pixels = shell::pictureNamed(picture.name).forScale(scale);
      EXPECT_EQ(pixels.width, static_cast<int>(picture.width * scale));
      EXPECT_EQ(pixels.height, static_cast<int>(picture.height * scale));
      int overflowing = 0, clear = 0, partial = 0;
      for (const std::uint32_t pixel : pixels.data) {
        const std::uint32_t alpha = pixel >> 24;
        if (((pixel >> 16) & 0xff) > alpha || ((pixel >> 8) & 0xff) > alpha ||
            (pixel & 0xff) > alpha) {
          ++overflowing;
        }
        if (alpha == 0) ++clear;
        if (alpha != 0 && alpha != 255) ++partial;
      }
      EXPECT_EQ(overflowing, 0) << "premultiplied: no channel above alpha";
      EXPECT_EQ(pixels.opaque, clear == 0 && partial == 0);
      if (std::string(picture.name) == "bird") {
        EXPECT_GT(clear, 0) << "see-through around it";
        EXPECT_GT(partial, 0) << "antialiased edges";
        const std::uint32_t middle = pixels.data[pixels.data.size() / 2 + pixels.width / 2];
        EXPECT_EQ(middle >> 24, 255u) << "a solid body";
      }
    }
  }
}

TEST(Pictures, APictureThatCannotBeDecodedSaysWhy) {
  const unsigned char notPng[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_THROW(shell::decodePng(notPng, sizeof notPng), std::runtime_error);
}

TEST(Pictures, AMissingPictureIsAClearErrorNamingIt) {
  try {
    shell::pictureNamed("noSuchPicture");
    ADD_FAILURE() << "a missing picture was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("noSuchPicture"), std::string::npos) << error.what();
  }
}

// Top-level windows of this thread: a window that could not be made leaves none behind.
int threadWindows() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM counted) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"skyhopForm") ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST(Pictures, AFormWithAMissingPictureIsNotShownAtAll) {
  TForm form(nullptr);
  form.Caption = "Form1";
  form.ClientWidth = 100;
  form.ClientHeight = 100;
  auto* image = form.CreateComponent<TImage>("Image1");
  image->SetParent(form);
  image->Bitmap = "noSuchPicture";
  const int before = threadWindows();
  try {
    shell::FormWindow window(form);
    ADD_FAILURE() << "a window was made without its picture";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("cannot load the picture noSuchPicture"),
              std::string::npos)
        << error.what();
  }
  pumpMessages();
  EXPECT_EQ(threadWindows(), before);
}

TEST_F(Window, HandlerExceptionIsReportedAndPlayGoesOn) {
  form.Label2->Text = "not a number";
  form.Image8->Position.Y = 60;
  form.Image3->Position.X = form.Image2->Position.X = 45;
  shell->startTimers();
  ASSERT_EQ(shell->clocks().size(), 2u);
  const UINT_PTR fall =
      shell->clocks()[0].timer == form.Timer1 ? shell->clocks()[0].id : shell->clocks()[1].id;
  ::testing::internal::CaptureStderr();
  SendMessageW(window(), WM_TIMER, fall, 0);
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("skyhop: Timer1.OnTimer failed: 'not a number' is not a valid integer "
                          "value"),
            std::string::npos)
      << reported;
  // The fall came before the failure, and the view shows it.
  EXPECT_EQ(form.Image8->Position.Y, 85);
  EXPECT_EQ(shell->shownRect(*form.Image8), (RECT{16, 85, 49, 110}));
  // The loop goes on: the next tick falls again, and keys still reach the form.
  form.Label2->Text = "0";
  SendMessageW(window(), WM_TIMER, fall, 0);
  EXPECT_EQ(form.Image8->Position.Y, 110);
  pressKey(VK_UP, {}, true);
  EXPECT_EQ(form.Image8->Position.Y, 95);
  EXPECT_TRUE(IsWindow(window()));
}

TEST_F(Window, EachOfTheTwoClocksDrivesOnlyItsOwnHandler) {
  shell->startTimers();
  ASSERT_EQ(shell->clocks().size(), 2u);
  UINT_PTR fall = 0, scroll = 0;
  for (const auto& clock : shell->clocks()) {
    (clock.timer == form.Timer1 ? fall : scroll) = clock.id;
  }
  ASSERT_NE(fall, scroll);
  SendMessageW(window(), WM_TIMER, fall, 0);
  using namespace rules;
  EXPECT_EQ(form.Image8->Position.Y, BirdTop + FallStep);
  EXPECT_EQ(form.Image3->Position.X, PairLefts[0]) << "the fall clock scrolled";
  SendMessageW(window(), WM_TIMER, scroll, 0);
  EXPECT_EQ(form.Image8->Position.Y, BirdTop + FallStep) << "the scroll clock made the bird fall";
  EXPECT_EQ(form.Image3->Position.X, PairLefts[0] - ScrollStep);
  EXPECT_EQ(shell->shownRect(*form.Image3).left, PairLefts[0] - ScrollStep);
}

// The clocks are real Windows timers: they tick by themselves, and go on while the window is
// minimised. Faster than the game's second here, so that the test need not wait for many.
TEST_F(Window, BothClocksTickByThemselvesAlsoMinimised) {
  int falls = 0, scrolls = 0;
  for (auto [timer, counter] : {std::pair{form.Timer1, &falls}, std::pair{form.Timer2, &scrolls}}) {
    timer->OnTimer = [count = counter, handler = timer->OnTimer](TObject* sender) {
      handler(sender);
      ++*count;
    };
    timer->Interval = 20;
  }
  shell->startTimers();
  EXPECT_TRUE(pumpUntil([&] { return falls >= 3 && scrolls >= 3; }, 10000))
      << falls << " fall ticks, " << scrolls << " scroll ticks";
  ShowWindow(window(), SW_MINIMIZE);
  const int fallsBefore = falls, scrollsBefore = scrolls;
  EXPECT_TRUE(
      pumpUntil([&] { return falls >= fallsBefore + 3 && scrolls >= scrollsBefore + 3; }, 10000))
      << "minimised: " << falls - fallsBefore << " fall ticks, " << scrolls - scrollsBefore
      << " scroll ticks";
  EXPECT_TRUE(IsIconic(window()));
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop + rules::FallStep * falls);
}

// Keys sent to whichever window holds the keyboard, with the lift each should give and what the
// form's key handler should be given (0: nothing).
struct KeyRoute {
  const char* what;
  int key;
  std::vector<int> held;
  bool extended;
  bool buttonFocused;
  float lift;
  Word handed;
  UINT message = WM_KEYDOWN;
};

class KeyRoutes : public ShellWindow, public ::testing::WithParamInterface<KeyRoute> {};

TEST_P(KeyRoutes, ReachTheGameAsDescribed) {
  const KeyRoute& route = GetParam();
  std::vector<std::pair<Word, TShiftState>> handed;
  form.OnKeyDown = [this, &handed](TObject* sender, Word& key, WideChar& keyChar,
                                   TShiftState shift) {
    handed.emplace_back(key, shift);
    form.FormKeyDown(sender, key, keyChar, shift);
  };
  if (route.buttonFocused) {
    SetFocus(button());
    ASSERT_EQ(GetFocus(), button());
  }
  holdKeys({});
  BYTE state[256] = {};
  for (const int key : route.held) state[key] = 0x80;
  SetKeyboardState(state);
  SendMessageW(GetFocus(), route.message, static_cast<WPARAM>(route.key),
               keyParam(route.key, route.extended, false) |
                   (route.message == WM_SYSKEYDOWN ? LPARAM{1} << 29 : 0));
  holdKeys({});
  releaseKey(route.key);
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - route.lift);
  EXPECT_EQ(shell->shownRect(*form.Image8).top, static_cast<LONG>(rules::BirdTop - route.lift));
  if (route.handed == 0) {
    EXPECT_TRUE(handed.empty()) << "the form was given key " << handed.front().first;
  } else {
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, route.handed);
    bool shift = false;
    for (const int key : route.held) shift = shift || key == VK_SHIFT;
    EXPECT_EQ(handed[0].second.Contains(TShiftStateItem::ssShift), shift);
  }
  EXPECT_EQ(GetFocus(), route.buttonFocused ? button() : window()) << "the focus stayed";
}

constexpr float kFlap = rules::FlapStep;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keyboard, KeyRoutes, ::testing::Values(
    KeyRoute{"Up", VK_UP, {}, true, false, kFlap, vkUp},
    KeyRoute{"ShiftUp", VK_UP, {VK_SHIFT}, true, false, kFlap, vkUp},
    // The keypad's 8 with Num Lock off is the Up arrow without the extended bit.
    KeyRoute{"KeypadUpNumLockOff", VK_UP, {}, false, false, kFlap, vkUp},
    KeyRoute{"Keypad8NumLockOn", VK_NUMPAD8, {}, false, false, 0, vkNumpad0 + 8},
    KeyRoute{"AltUp", VK_UP, {VK_MENU}, true, false, kFlap, vkUp, WM_SYSKEYDOWN},
    KeyRoute{"Down", VK_DOWN, {}, true, false, 0, vkDown},
    KeyRoute{"Space", VK_SPACE, {}, false, false, 0, vkSpace},
    KeyRoute{"Return", VK_RETURN, {}, false, false, 0, vkReturn},
    KeyRoute{"Escape", VK_ESCAPE, {}, false, false, 0, vkEscape},
    KeyRoute{"Letter", 'W', {}, false, false, 0, vkA + ('W' - 'A')},
    KeyRoute{"FocusedUp", VK_UP, {}, true, true, kFlap, vkUp},
    KeyRoute{"FocusedShiftUp", VK_UP, {VK_SHIFT}, true, true, kFlap, vkUp},
    KeyRoute{"FocusedKeypadUp", VK_UP, {}, false, true, kFlap, vkUp},
    KeyRoute{"FocusedSpace", VK_SPACE, {}, false, true, kFlap, 0},
    KeyRoute{"FocusedReturn", VK_RETURN, {}, false, true, kFlap, 0},
    KeyRoute{"FocusedKeypadEnter", VK_RETURN, {}, true, true, kFlap, 0},
    KeyRoute{"FocusedShiftSpace", VK_SPACE, {VK_SHIFT}, false, true, 0, vkSpace},
    KeyRoute{"FocusedCtrlReturn", VK_RETURN, {VK_CONTROL}, false, true, 0, vkReturn},
    KeyRoute{"FocusedAltUp", VK_UP, {VK_MENU}, true, true, kFlap, vkUp, WM_SYSKEYDOWN},
    KeyRoute{"FocusedDown", VK_DOWN, {}, true, true, 0, vkDown},
    KeyRoute{"FocusedLetter", 'W', {}, false, true, 0, vkA + ('W' - 'A')},
    KeyRoute{"FocusedEscape", VK_ESCAPE, {}, false, true, 0, vkEscape}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

// Auto-repeated key-downs, each a flap of its own, and the button never left pressed: the table
// of shell behaviours (table_test.cpp).

TEST_F(Window, TheButtonIsARealPushButtonThatFlapsOnAClickAndTakesTheFocus) {
  wchar_t name[32] = {};
  GetClassNameW(button(), name, 32);
  EXPECT_EQ(_wcsicmp(name, L"Button"), 0) << "a BUTTON window";
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(button(), GWL_STYLE));
  EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << "drawn with its arrow";
  // At start Space is no flap: the window holds the keyboard until the player picks the button.
  EXPECT_EQ(liftOfSpace(), 0);

  clickAt({40, 464});
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - rules::FlapStep);
  EXPECT_EQ(GetFocus(), button());
  EXPECT_EQ(liftOfSpace(), rules::FlapStep);
  // BM_CLICK is how other programs (and screen readers' default action) press it.
  SendMessageW(button(), BM_CLICK, 0, 0);
  pumpMessages();
  EXPECT_EQ(form.Image8->Position.Y, rules::BirdTop - 3 * rules::FlapStep);
}

// The window system turns a second press within the double-click time into a double click; on
// a button every press is a flap of its own, however fast the player clicks.
TEST_F(Window, EveryClickOnTheButtonIsAFlapHoweverFast) {
  const LPARAM middle = MAKELPARAM(40, 16);
  const float start = form.Image8->Position.Y;
  SendMessageW(button(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
  SendMessageW(button(), WM_LBUTTONUP, 0, middle);
  for (int click = 0; click < 3; ++click) {
    SendMessageW(button(), WM_LBUTTONDBLCLK, MK_LBUTTON, middle);
    SendMessageW(button(), WM_LBUTTONUP, 0, middle);
  }
  pumpMessages();
  EXPECT_EQ(start - form.Image8->Position.Y, 4 * rules::FlapStep) << "four clicks, four flaps";
  EXPECT_EQ(SendMessageW(button(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "not left pressed";
  // Pressed twice but let go outside it, as on any push button: no flap.
  SendMessageW(button(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
  SendMessageW(button(), WM_LBUTTONUP, 0, middle);
  SendMessageW(button(), WM_LBUTTONDBLCLK, MK_LBUTTON, middle);
  SendMessageW(button(), WM_LBUTTONUP, 0, MAKELPARAM(40, 200));
  pumpMessages();
  EXPECT_EQ(start - form.Image8->Position.Y, 5 * rules::FlapStep);
}

// The arrow is drawn into the frame over the ground bar: dark at the button's middle, against the
// sandy bar beside it. No exact pixels: the arrow is antialiased.
TEST_F(Window, TheButtonShowsAnUpArrowAndNoCaption) {
  HDC frame = shell->composedFrame();
  ASSERT_NE(frame, nullptr);
  const auto brightness = [frame](int x, int y) {
    const COLORREF colour = GetPixel(frame, x, y);
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
  };
  const int bar = brightness(70, 464);
  EXPECT_GT(bar - brightness(40, 460), 200) << "the arrow's head";
  EXPECT_GT(bar - brightness(40, 468), 200) << "the arrow's shaft";
  EXPECT_LT(std::abs(bar - brightness(30, 468)), 60) << "beside the shaft, the bar shows through";
  EXPECT_LT(std::abs(bar - brightness(40, 452)), 60) << "above the arrow's tip";
}

class Focus : public ShellWindow {};

TEST_F(Focus, PicturesHaveNoWindowAndClicksOnThemOrOnLabelsLeaveTheKeyboardWhereItIs) {
  for (TImage* image : {form.Image1, form.Image2, form.Image8, form.Image9}) {
    EXPECT_EQ(shell->windowOf(*image), nullptr) << image->Name;
  }
  // At start it stays with the window: Space is still no flap after a click on the sky.
  clickAt({70, 30});
  EXPECT_EQ(GetFocus(), window());
  EXPECT_EQ(liftOfSpace(), 0);

  clickAt({40, 464});  // the button: the bird stands a flap up now
  ASSERT_EQ(GetFocus(), button());
  const struct {
    TControl* control;
    POINT at;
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
    const HWND under = ChildWindowFromPointEx(window(), spot.at, CWP_SKIPINVISIBLE);
    const HWND own = shell->windowOf(*spot.control);
    ASSERT_EQ(under, own != nullptr ? own : window());
    clickAt(spot.at);
    EXPECT_EQ(GetFocus(), button());
    EXPECT_EQ(liftOfSpace(), rules::FlapStep);
  }
}

TEST_F(Focus, TabAndShiftTabGiveTheButtonTheKeyboardAndKeepItThere) {
  std::vector<Word> handed;
  form.OnKeyDown = [&handed](TObject*, Word& key, WideChar&, TShiftState) {
    handed.push_back(key);
  };
  const struct {
    const char* what;
    std::vector<bool> shifted;
  } sequences[] = {{"Tab first", {false, false, true}}, {"Shift+Tab first", {true, true, false}}};
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    SetFocus(window());  // back to the start: the window holds the keyboard
    ASSERT_EQ(liftOfSpace(), 0);
    int step = 0;
    for (const bool shift : sequence.shifted) {
      if (shift) {
        pressKey(VK_TAB, {VK_SHIFT});
      } else {
        pressKey(VK_TAB);
      }
      releaseKey(VK_TAB);
      EXPECT_EQ(GetFocus(), button()) << "after key " << ++step;
      EXPECT_EQ(liftOfSpace(), rules::FlapStep) << "after key " << step;
    }
  }
  for (const Word key : handed) EXPECT_NE(key, vkTab) << "Tab moved the focus and went no further";
}

TEST_F(Focus, TheKeyboardComesBackToWhereItWasWhenTheWindowIsActivatedAgain) {
  SetFocus(button());
  SendMessageW(window(), WM_ACTIVATE, WA_INACTIVE, 0);
  SetFocus(window());
  SendMessageW(window(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), button());
}

TEST_F(Window, ClosingEndsTheMessageLoopWithExitCodeZero) {
  SendMessageW(window(), WM_CLOSE, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_FALSE(IsWindow(shell->handle()));
}

// What a screen reader reads through the standard accessibility interface, asked of each
// control's window; and the tooltips a player hovering over the ground bar gets.
using Accessible = ShellWindow;
using skyhop::test::readAccessible;
using skyhop::test::tooltipOf;
using skyhop::test::tooltipWindow;

TEST_F(Accessible, HintsBecomeTooltipsAndNamesAndCountersReadTheirNumber) {
  const struct {
    const TControl* control;
    std::wstring hint;
    long role;
  } hinted[] = {{form.Button1, L"Flap (Up arrow)", ROLE_SYSTEM_PUSHBUTTON},
                {form.Label1, L"Score", ROLE_SYSTEM_STATICTEXT},
                {form.Label2, L"Hits", ROLE_SYSTEM_STATICTEXT}};
  for (const auto& [control, hint, role] : hinted) {
    SCOPED_TRACE(control->Name);
    const HWND own = shell->windowOf(*control);
    EXPECT_EQ(tooltipOf(window(), own), hint);
    const auto said = readAccessible(own);
    EXPECT_EQ(said.name, hint);
    EXPECT_EQ(said.role, role);
  }
  EXPECT_EQ(readAccessible(shell->windowOf(*form.Label2)).value, L"0");
  form.Image8->Position.Y = 60;  // a tick puts it level with pair 1's top pipe
  form.Image3->Position.X = form.Image2->Position.X = 45;
  shell->dispatch("tick", [this] { form.Timer1Timer(form.Timer1); });
  ASSERT_EQ(form.Label2->Text, "1");
  EXPECT_EQ(readAccessible(shell->windowOf(*form.Label2)).value, L"1");
  EXPECT_EQ(readAccessible(shell->windowOf(*form.Label1)).value, L"0");
}

// The pointer resting on a control shows its hint, and a press there hides it, as Windows'
// tooltips do: the mouse's messages reach the tooltips from the controls' own windows.
TEST_F(Accessible, HintShowsWhereThePointerRestsAndGoesAtAPress) {
  const HWND tips = tooltipWindow();
  ASSERT_NE(tips, nullptr);
  // At once, and for longer than the test waits for it to go.
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  const auto shown = [tips] { return IsWindowVisible(tips) != FALSE; };
  for (const TControl* control :
       {static_cast<const TControl*>(form.Button1), static_cast<const TControl*>(form.Label2)}) {
    SCOPED_TRACE(control->Name);
    const HWND own = shell->windowOf(*control);
    RECT box;
    ASSERT_TRUE(GetWindowRect(own, &box));
    SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    ASSERT_TRUE(pumpUntil(shown, 10000));
    TTTOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    ASSERT_TRUE(SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(own));
    PostMessageW(own, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(own, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(pumpUntil([&] { return !shown(); }, 10000));
  }
}

}  // namespace
