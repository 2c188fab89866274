#pragma once
// Win32: what every view of a control shares: its device rectangle at the window's DPI, the
// damage its changes leave, its tooltip, and what its child window asks of the form.

#include <windows.h>

#include <string>

#include "geometry.h"

class TControl;

namespace shell {

class HintTips;

// What a view needs to bring itself up to date: the window's scale, and where to note the device
// rectangles that must be drawn again (old and new places of what moved, what changed its look).
struct SyncContext {
  UINT dpi;
  geometry::Damage& damage;
  HintTips& hints;
};

// The device pixels a control covers in the form's client area at dpi / 96 (geometry.h's
// deviceRectOf), as Windows takes a rectangle.
RECT deviceRectOf(const TControl& control, UINT dpi);

// Logical units to device pixels and back, at a window's DPI, rounded to the nearest, halves away
// from zero: geometry.h's rule, worked out by Windows' MulDiv exactly in integers (a DPI that is
// no multiple of 3 makes dpi / 96 inexact as a double, which could send a half the other way).
int toDevice(int logical, UINT dpi);
int toLogical(int device, UINT dpi);

void addDamage(geometry::Damage& damage, const RECT& rect);

// Takes a control's new device rectangle: when it moved or changed size, both the old and the
// new one are damaged. Returns whether it changed.
bool placeAt(RECT& shown, const RECT& now, const SyncContext& context);

// The object a window of ours was created for (CreateWindowEx's last argument): kept with the
// window when it is first created, read back for every later message; null before that.
void* windowOwner(HWND window, UINT message, LPARAM lParam);

// UTF-8, as the model keeps its text, to the UTF-16 Windows takes.
std::wstring widen(const std::string& text);

// The tooltips of the form's controls, one tool per control that has a Hint: a child window is a
// tool by its handle; a control drawn by the form itself, by its rectangle.
class HintTips {
 public:
  // Without its tooltip window until start(): until then hints are kept, not shown.
  explicit HintTips(HWND owner);
  ~HintTips();
  HintTips(const HintTips&) = delete;
  HintTips& operator=(const HintTips&) = delete;

  // Shows the hint for the control known by key (its child window, or any number unique to it
  // when window is null); an empty hint removes its tool. shown is what the tool says now.
  void show(UINT_PTR key, HWND window, const RECT& rect, const std::string& hint,
            std::string& shown);

  // Makes the tooltip window, once; the next show() of each control's hint adds its tool. Made
  // after the window's first frame is on the screen, which it would otherwise hold up.
  void start();

  // A message the form's window or a control's had: the mouse's go on to the tooltips, which
  // show a hint when the pointer rests on its control and hide it at a press. Passed on here by
  // the windows' own procedures rather than by the tooltip subclassing each of them, which would
  // put a lookup of a window property (a round trip to Wine's server) before every message of
  // theirs: under a flood of clicks that was most of what the game paid more than a plain
  // program.
  void relay(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;

  HWND handle() const { return tooltip_; }

 private:
  HWND owner_;
  HWND tooltip_ = nullptr;
};

}  // namespace shell

namespace shell {

// What a control's window asks of the form it sits in.
class ViewHost {
 public:
  // Brings the form's frame up to date with the model and returns its pixels, in the form's
  // client coordinates: a child window shows its part of it.
  virtual HDC composedFrame() = 0;
  // A key the control did not take for itself, for the form.
  virtual void passKey(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Every message of the control's window, for the hints (HintTips::relay).
  virtual void seen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const = 0;

 protected:
  ~ViewHost() = default;
};

// Copies the window's part of the form's frame onto it: what a control's window shows beneath
// its own drawing.
void copyFrameOnto(HDC target, const RECT& area, HDC frame, const RECT& windowRect);

}  // namespace shell
