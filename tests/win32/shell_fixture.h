#pragma once
// The Win32 shell's window over the game's form, made in this process and driven by the messages
// Windows would send it; the model is read back to see what they did.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "Unit1.h"
#include "form_window.h"

namespace skyhop::test {

// Hands every message waiting for this thread's windows to them, as the message loop would.
void pumpMessages();

// Runs the message loop until the condition holds or the time is up; says whether it held.
// Waits on the queue, not on a clock, so a busy machine only makes it slower.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The keyboard state the shell reads modifiers from (GetKeyState), with these keys held and
// every other key up.
void holdKeys(std::initializer_list<int> keys);

// The lParam of a key message: repeat count 1, the key's scan code, its extended bit, and
// whether it was down before (an auto-repeat) or is going up.
LPARAM keyParam(int virtualKey, bool extended, bool wasDown, bool goingUp = false);

// What a screen reader reads of a window through the standard accessibility interface.
struct AccessibleRead {
  std::wstring name, value;
  long role = 0;
};
AccessibleRead readAccessible(HWND window);

// The tooltip text the form's tooltips show for one of its child windows.
std::wstring tooltipOf(HWND form, HWND tool);

// The shell's tooltip window, or null before it has one.
HWND tooltipWindow();

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND window() const { return shell->handle(); }
  HWND button() const { return shell->windowOf(*form.Button1); }
  // A key-down as Windows hands it in: to the window that holds the keyboard.
  void pressKey(int virtualKey, std::initializer_list<int> held = {}, bool extended = false,
                UINT message = WM_KEYDOWN);
  void releaseKey(int virtualKey);
  // A left click as Windows hands it in: to the window under the point (client coordinates of
  // the form), down and up.
  void clickAt(POINT at);
  // 15 when the focused control made Space a click, else 0.
  float liftOfSpace();
  // The client area, as the window system has it now.
  SIZE clientSize() const;
  // Resizes the window so that its client area is this many device pixels.
  void resizeClientTo(int width, int height);
  // What Windows does when the window meets a screen of another scale: WM_DPICHANGED with the
  // rectangle it suggests, the same logical client size at the new DPI. Wine draws its frame the
  // same at every scale, so the suggestion is made with the frame the window has.
  void changeDpi(UINT dpi);

  TForm1 form{nullptr};
  std::unique_ptr<shell::FormWindow> shell;
};

}  // namespace skyhop::test
