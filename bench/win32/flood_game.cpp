// The game itself, its form and its Win32 shell unchanged, with its clocks watched: every scroll
// tick's time is kept, and when the window closes it prints on standard output, as one line of
// JSON, the longest time between two ticks and the flaps the bird took (every move of the bird is
// a fall of 25 or a flap of 15, so its place and the fall ticks tell them). bench/wine_flood.py
// runs it beside plain.cpp under the same floods of input.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "Unit1.h"
#include "application.h"
#include "rtl.h"

namespace {

LARGE_INTEGER frequency;
LONGLONG lastTick = 0;
double longestGapMs = 0;
long ticks = 0;
long falls = 0;
float birdY = 0;

}  // namespace

int main() {
  QueryPerformanceFrequency(&frequency);
  Randomize();
  Application->Initialize();
  Application->CreateForm(Form1);
  const float startY = Form1->Image8->Position.Y;
  birdY = startY;
  const std::function<void(TObject*)> fall = Form1->Timer1->OnTimer;
  Form1->Timer1->OnTimer = [fall](TObject* sender) {
    fall(sender);
    ++falls;
    birdY = Form1->Image8->Position.Y;
  };
  const std::function<void(TObject*)> scroll = Form1->Timer2->OnTimer;
  Form1->Timer2->OnTimer = [scroll](TObject* sender) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (lastTick != 0) {
      longestGapMs = std::max(longestGapMs, static_cast<double>(now.QuadPart - lastTick) * 1000.0 /
                                                static_cast<double>(frequency.QuadPart));
    }
    lastTick = now.QuadPart;
    ++ticks;
    scroll(sender);
  };
  Application->Run();
  const long flaps = std::lround((startY + 25.0 * falls - birdY) / 15.0);
  std::printf("{\"ticks\": %ld, \"longest_gap_ms\": %.1f, \"flaps\": %ld}\n", ticks, longestGapMs,
              flaps);
  std::fflush(stdout);
  return 0;
}
