#pragma once
// Win32: what screen readers are told about a control's child window, through Microsoft Active
// Accessibility (IAccessible, WM_GETOBJECT), which UI Automation also reads on Windows.

#include <windows.h>

#include <memory>
#include <string>

namespace shell {

// What a screen reader is told about a control's window, beyond what Windows' standard
// accessible object for it says (its place, state, parent, default action).
struct AccessibleFacts {
  std::wstring name;
  std::wstring value;
  bool hasValue = false;
  long role = 0;  // a ROLE_SYSTEM_ value
};

// Answers WM_GETOBJECT for the client object of a control's window with Windows' standard object
// for it, its name, value and role taken from the facts as they are when a reader asks. Gives 0
// for any other object asked for (the window's default answer is then the one to give), or when
// no object could be made. The first question starts COM on the calling thread, the UI thread. The
// facts outlive nothing: once the view that keeps them is gone, a reader still holding the object
// is told it is disconnected.
LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam,
                        const std::shared_ptr<const AccessibleFacts>& facts);

// Tells listening readers that the name or the value of the window's client object changed.
void announceChange(HWND window, DWORD event);

}  // namespace shell
