// The yardstick for the Windows program under floods of input: a plain Win32 program of the
// game's shape, written the way the platform's own samples are. One 378 x 480 window titled
// "Form1", two SetTimer clocks of one second (one drops a block, the other moves three pairs of
// blocks left, as the bird and the pipes), a BUTTON and two STATICs on a bar at the bottom, and a
// handler per input: the Up key and a click on the button each lift the block and invalidate its
// old and new place; WM_PAINT fills what is invalid. When the window closes it prints, as
// flood_game.cpp does, the longest time between two ticks of the moving clock and the flaps.

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kButtonId = 101;
constexpr int kBar = 32;

LARGE_INTEGER frequency;
LONGLONG lastTick = 0;
double longestGapMs = 0;
long ticks = 0;
long flaps = 0;

RECT bird = {16, 200, 49, 225};
RECT pipes[6] = {{104, 248, 144, 449}, {104, 0, 144, 177},   {208, 0, 248, 73},
                 {208, 152, 248, 448}, {312, 360, 352, 448}, {312, 0, 352, 297}};
HBRUSH sky, green, yellow, sand;
HWND button;

void move(HWND window, RECT& what, int dx, int dy) {
  InvalidateRect(window, &what, FALSE);
  OffsetRect(&what, dx, dy);
  InvalidateRect(window, &what, FALSE);
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  RECT field = client;
  field.bottom -= kBar;
  RECT bar = client;
  bar.top = field.bottom;
  FillRect(dc, &field, sky);
  FillRect(dc, &bar, sand);
  for (const RECT& pipe : pipes) FillRect(dc, &pipe, green);
  FillRect(dc, &bird, yellow);
  EndPaint(window, &ps);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const HINSTANCE instance = reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance;
      button = CreateWindowExW(
          0, L"BUTTON", L"Up", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 448, 80, kBar, window,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
      CreateWindowExW(0, L"STATIC", L"0", WS_CHILD | WS_VISIBLE, 80, 448, 65, kBar, window, nullptr,
                      instance, nullptr);
      CreateWindowExW(0, L"STATIC", L"0", WS_CHILD | WS_VISIBLE, 145, 448, 72, kBar, window,
                      nullptr, instance, nullptr);
      SetTimer(window, 1, 1000, nullptr);
      SetTimer(window, 2, 1000, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam == 1) {
        move(window, bird, 0, 25);
      } else {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (lastTick != 0) {
          longestGapMs =
              std::max(longestGapMs, static_cast<double>(now.QuadPart - lastTick) * 1000.0 /
                                         static_cast<double>(frequency.QuadPart));
        }
        lastTick = now.QuadPart;
        ++ticks;
        for (RECT& pipe : pipes) {
          move(window, pipe, -10, 0);
          if (pipe.right < 0) move(window, pipe, 378 - pipe.left, 0);
        }
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP) {
        ++flaps;
        move(window, bird, 0, -15);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
        ++flaps;
        move(window, bird, 0, -15);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, 1);
      KillTimer(window, 2);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  QueryPerformanceFrequency(&frequency);
  sky = CreateSolidBrush(RGB(112, 197, 206));
  green = CreateSolidBrush(RGB(84, 170, 60));
  yellow = CreateSolidBrush(RGB(240, 200, 40));
  sand = CreateSolidBrush(RGB(222, 216, 149));
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"PlainForm1";
  RegisterClassExW(&windowClass);
  constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT outer = {0, 0, 378, 480};
  AdjustWindowRect(&outer, style, FALSE);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Form1", style, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOWDEFAULT);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The Up key reaches the window whichever child holds the keyboard.
    if (message.message == WM_KEYDOWN && message.wParam == VK_UP) message.hwnd = window;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::printf("{\"ticks\": %ld, \"longest_gap_ms\": %.1f, \"flaps\": %ld}\n", ticks, longestGapMs,
              flaps);
  std::fflush(stdout);
  return 0;
}
