// The Win32 shell's frame: on the screen, the pictures as every shell must show them
// (reference_frame.h), at every scale; whatever a repaint composes again, it leaves exactly the
// pixels a composition of the whole frame gives, at every scale and over every kind of control;
// and what reaches the screen after a resize, a scale change, a minimise and a cover is that
// frame.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "button_look.h"
#include "composition.h"
#include "geometry.h"
#include "reference_frame.h"
#include "shell_fixture.h"

namespace {

using skyhop::test::keyParam;
using skyhop::test::pumpMessages;
using skyhop::test::pumpUntil;
using skyhop::test::ShellWindow;

// Pixels of the client area, top-down rows, alpha left out (GDI writes none; the screen shows
// none).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture clientOf(HDC source, SIZE size) {
  Picture picture{static_cast<int>(size.cx), static_cast<int>(size.cy), {}};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC copy = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(from, from + static_cast<std::size_t>(size.cx) * size.cy);
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0x00ffffffu;
  SelectObject(copy, previous);
  DeleteDC(copy);
  DeleteObject(bitmap);
  return picture;
}

// Where two pictures first differ, for the failure message.
std::string firstDifference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  }
  int count = 0;
  std::string first;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    if (count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "first at (%d, %d): %06x against %06x",
                    static_cast<int>(i % a.width), static_cast<int>(i / a.width),
                    static_cast<unsigned>(a.pixels[i]), static_cast<unsigned>(b.pixels[i]));
      first = text;
    }
  }
  return std::to_string(count) + " pixels differ, " + first;
}

class Frame : public ShellWindow {
 protected:
  // The frame as the last repaint left it.
  Picture composed() { return clientOf(shell->composedFrame(), clientSize()); }

  // The scene as the model has it now, composed whole.
  Picture composedWhole() {
    shell->syncFromModel();
    shell->damageAll();
    return composed();
  }

  // What the window shows on the screen.
  Picture shown() {
    HDC screen = GetDC(window());
    Picture picture = clientOf(screen, clientSize());
    ReleaseDC(window(), screen);
    return picture;
  }

  // Runs a step of play as one event, then holds its repaint up against a whole one.
  void expectPartEqualsWhole(const char* step, const std::function<void()>& change) {
    shell->dispatch(step, change);
    const Picture part = composed();
    const Picture whole = composedWhole();
    EXPECT_TRUE(part == whole) << step << " at " << shell->dpi()
                               << " DPI: " << firstDifference(part, whole);
  }

  // Lets the window paint all it was told to; false when it keeps a part to paint.
  bool paintedAll() {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    const bool painted = pumpUntil(
        [&] {
          pumpMessages();
          return GetUpdateRgn(window(), update, FALSE) == NULLREGION;
        },
        5000);
    DeleteObject(update);
    return painted;
  }

  // The screen shows the frame composed whole, once the window has painted all it was told to.
  // The screen is read first: composing the whole frame repaints the whole window.
  void expectScreenShowsTheWholeFrame(const char* after) {
    ASSERT_TRUE(paintedAll()) << "after " << after << " the window keeps a part to paint";
    const Picture screen = shown();
    const Picture whole = composedWhole();
    EXPECT_TRUE(screen == whole) << "after " << after << ": " << firstDifference(screen, whole);
  }

  void tick() {
    form.Timer1Timer(form.Timer1);
    form.Timer2Timer(form.Timer2);
  }
};

class FrameAtScale : public Frame, public ::testing::WithParamInterface<UINT> {
 protected:
  void SetUp() override {
    Frame::SetUp();
    if (GetParam() != 96) changeDpi(GetParam());
    ASSERT_EQ(shell->dpi(), GetParam());
  }
};

TEST_P(FrameAtScale, ARepaintOfWhatMovedLeavesThePixelsOfAWholeOne) {
  // The bird across the ground bar: over the button's arrow, both counters and the bar between.
  for (float x = -20; x < 260; x += 7) {
    expectPartEqualsWhole("the bird over the bar", [&] { form.Image8->Position = {x, 452}; });
  }
  // A counter's text alone, then with the bird half over it.
  const std::string score = "12345", hits = "9";
  expectPartEqualsWhole("a new score", [&] { form.Label1->Text = score; });
  expectPartEqualsWhole("the bird on the hits", [&] {
    form.Image8->Position = {190, 440};
    form.Label2->Text = hits;
  });
  // The game as it plays: the bird falls through the bar, the pipes pass over the counters in a
  // window lower than the pipes reach.
  form.Image8->Position = {16, 200};
  for (int second = 0; second < 14; ++second) expectPartEqualsWhole("a tick", [&] { tick(); });
  resizeClientTo(clientSize().cx, clientSize().cy * 3 / 4);
  for (int second = 0; second < 12; ++second) expectPartEqualsWhole("a tick", [&] { tick(); });
}

// What the screen shows of the pictures against the frame every shell must show, composed of the
// pictures' own files (reference_frame.h) over the window's background: the same pixels, the
// labels and the button aside (their text and the arrow are this shell's own drawing). As the
// game starts, where the sky and the ground hide the background, and with the sky out of sight,
// where the background shows and the edges of the pipes and the bird lie over it.
TEST_P(FrameAtScale, ShowsThePicturesAsEveryShellComposesThem) {
  const double scale = GetParam() / 96.0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t background =
      0xff000000u | GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
  // Where the model puts the text, by the one rounding rule (geometry.h), not where the shell
  // says it drew it.
  std::vector<geometry::Rect> text;
  for (const TControl* control :
       {static_cast<TControl*>(form.Button1), static_cast<TControl*>(form.Label1),
        static_cast<TControl*>(form.Label2)}) {
    text.push_back(geometry::deviceRectOf(*control, scale));
  }
  const auto isText = [&](int x, int y) {
    for (const geometry::Rect& rect : text) {
      if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return true;
    }
    return false;
  };
  const auto expectTheReference = [&](const char* scene) {
    ASSERT_TRUE(paintedAll()) << scene << ": the window keeps a part to paint";
    const Picture screen = shown();
    const composition::Pixels frame =
        skyhop::test::referenceFrame(form, SKYHOP_PICTURES_DIR, scale, background);
    ASSERT_EQ(screen.width, frame.width) << scene;
    ASSERT_EQ(screen.height, frame.height) << scene;
    int off = 0, most = 0;
    std::string first;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        if (isText(x, y)) continue;
        const std::size_t at = static_cast<std::size_t>(y) * frame.width + x;
        const std::uint32_t got = screen.pixels[at], want = frame.data[at];
        for (int shift = 0; shift < 24; shift += 8) {
          const int levels = std::abs(static_cast<int>(got >> shift & 0xff) -
                                      static_cast<int>(want >> shift & 0xff));
          most = std::max(most, levels);
          if (levels == 0) continue;
          if (off++ == 0) {
            char where[96];
            std::snprintf(where, sizeof where, ", first at (%d, %d): %06x against %06x", x, y,
                          static_cast<unsigned>(got), static_cast<unsigned>(want & 0xffffffu));
            first = where;
          }
        }
      }
    }
    EXPECT_EQ(off, 0) << scene << " at " << GetParam() << " DPI: " << off
                      << " channels differ, the most by " << most << " levels" << first;
  };
  expectTheReference("the first scene");
  shell->dispatch("the sky out of sight",
                  [&] { form.Image1->Position.X = -2.0f * static_cast<float>(form.ClientWidth); });
  expectTheReference("the sky out of sight");
}

// The arrow of the button's look (button_look.h) on whole pixels at every scale: each pixel of
// the button is either the bar's, as the frame has it without the arrow, or the arrow's colour
// laid over that at the look's alpha, never a blend of the two; and the arrow is the same on
// both sides of its middle.
TEST_P(FrameAtScale, TheArrowIsTheLooksColourCrispAndSymmetric) {
  const RECT button = shell->shownRect(*form.Button1);
  const std::string style = form.Button1->StyleLookup;
  form.Button1->StyleLookup = "";
  const Picture plain = composedWhole();
  form.Button1->StyleLookup = style;
  const Picture frame = composedWhole();
  const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * frame.width + x; };
  const auto covered = [&](int x, int y) {
    return x >= button.left && x < button.right &&
           frame.pixels[index(x, y)] != plain.pixels[index(x, y)];
  };
  // The look's colour over a pixel, exactly; each channel may round either way.
  const look::Rgba colour = look::kArrowColour;
  const auto overlaid = [&](std::uint32_t beneath, int shift, double value) {
    return (value * colour.alpha + (beneath >> shift & 0xff) * (255.0 - colour.alpha)) / 255;
  };
  const int middle = button.left + (button.right - button.left) / 2;
  int count = 0, offColour = 0, unmatched = 0;
  for (int y = button.top; y < button.bottom; ++y) {
    for (int x = button.left; x < button.right; ++x) {
      if (!covered(x, y)) continue;
      ++count;
      const std::uint32_t beneath = plain.pixels[index(x, y)];
      const std::uint32_t pixel = frame.pixels[index(x, y)];
      const struct {
        int shift;
        int value;
      } channels[] = {{16, colour.red}, {8, colour.green}, {0, colour.blue}};
      for (const auto& [shift, value] : channels) {
        const double expected = overlaid(beneath, shift, value);
        const double got = pixel >> shift & 0xff;
        if (std::abs(got - expected) > 1) {
          ++offColour;
          break;
        }
      }
      if (!covered(2 * middle - 1 - x, y)) ++unmatched;
    }
  }
  const double scale = GetParam() / 96.0;
  // At scale 1 the arrow covers about 150 pixels of its 20 x 20 square.
  EXPECT_NEAR(count, 150 * scale * scale, 40 * scale * scale);
  EXPECT_EQ(offColour, 0) << "pixels of the arrow that are not its colour over the bar";
  EXPECT_EQ(unmatched, 0) << "pixels of the arrow without their mirror image";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dpi, FrameAtScale, ::testing::Values(96u, 120u, 144u, 192u, 288u),
                         [](const auto& info) { return std::to_string(info.param); });
// clang-format on

TEST_F(Frame, TheScreenShowsTheFrameAfterAResize) {
  expectScreenShowsTheWholeFrame("the first paint");
  resizeClientTo(500, 620);
  expectScreenShowsTheWholeFrame("a resize to 500 x 620");
  tick();
  shell->dispatch("tick", [] {});
  resizeClientTo(300, 400);
  expectScreenShowsTheWholeFrame("a resize to 300 x 400");
}

TEST_F(Frame, TheScreenShowsTheFrameAfterAScaleChange) {
  changeDpi(144);
  expectScreenShowsTheWholeFrame("a change to 144 DPI");
  changeDpi(120);
  expectScreenShowsTheWholeFrame("a change to 120 DPI");
}

// Input that comes faster than the window paints is brought to the screen once the queue is
// empty: every key and every click is a flap all the same, and the screen then shows the bird
// where the model has it, with nothing else asked for.
TEST_F(Frame, ABurstOfInputIsEveryFlapAndOnTheScreenOnceTheQueueEmpties) {
  constexpr int kKeys = 2000;
  constexpr int kClicks = 500;
  UpdateWindow(window());
  // Far enough below that the lifts bring it back into view at 100.
  form.Image8->Position.Y = 100 + 15 * (kKeys + kClicks);
  shell->syncFromModel();
  UpdateWindow(window());
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_TRUE(PostMessageW(window(), WM_KEYDOWN, VK_UP, keyParam(VK_UP, true, false)));
  }
  for (int i = 0; i < kClicks; ++i) ASSERT_TRUE(PostMessageW(button(), BM_CLICK, 0, 0));
  pumpMessages();
  EXPECT_EQ(form.Image8->Position.Y, 100);
  // The clicks gave the button the keyboard, which it shows with a focus rectangle the frame
  // does not hold.
  SetFocus(window());
  expectScreenShowsTheWholeFrame("a burst of keys and clicks");
}

TEST_F(Frame, TheScreenShowsTheFrameAfterMinimiseAndRestore) {
  ShowWindow(window(), SW_MINIMIZE);
  pumpMessages();
  for (int second = 0; second < 3; ++second) shell->dispatch("tick", [&] { tick(); });
  ShowWindow(window(), SW_RESTORE);
  expectScreenShowsTheWholeFrame("minimise, three ticks and restore");
}

TEST_F(Frame, TheScreenShowsTheFrameAfterAnotherWindowCoveredIt) {
  RECT outer;
  GetWindowRect(window(), &outer);
  HWND cover =
      CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, outer.left, outer.top,
                      (outer.right - outer.left) * 2 / 3, (outer.bottom - outer.top) * 2 / 3,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(cover, nullptr);
  pumpMessages();
  // What is under the other window moves on meanwhile.
  for (int second = 0; second < 3; ++second) shell->dispatch("tick", [&] { tick(); });
  DestroyWindow(cover);
  expectScreenShowsTheWholeFrame("another window covered it");
}

}  // namespace
