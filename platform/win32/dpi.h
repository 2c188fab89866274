#pragma once
// Win32: the display scale (DPI) on every Windows the manifest names. Windows 10 (1607 on) knows
// each window's DPI and gives frames and fonts for any DPI; Windows 8.1 knows each monitor's;
// Vista and 7 know only the system's. The newer functions are looked up when the program runs,
// never imported: an import that a Windows lacks stops the program before it starts, with the
// loader's "entry point not found".

#include <windows.h>

#include <functional>

namespace shell::dpi {

// Per-monitor awareness v2 where Windows has it (10 1703 on), v1 (10 1607, or 8.1's own), else
// the system's DPI (Vista on). The manifest asks for the same; a program that has none (the
// tests) asks here, and Windows' refusal of a second setting is no error.
void makeProcessAware();

// The DPI the window is shown at: its own, else its monitor's, else the system's. At least 1.
UINT ofWindow(HWND window);

// The system's DPI (the primary monitor's at logon). At least 1.
UINT ofSystem();

// The outer rectangle for a client rectangle, with the frame as drawn at this DPI (Windows 10), or
// the frame Windows draws for the system's DPI before that, which is the one it then draws.
bool adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

// The non-client metrics (the message font among them) for this DPI: Windows 10 gives them, and
// before it the system's are scaled from the system's DPI to this one.
bool nonClientMetrics(NONCLIENTMETRICSW& metrics, UINT dpi);

// How a function of a system DLL is found: the DLL's name (L"user32.dll", L"shcore.dll") and the
// function's; null when there is none. By default the DLL is the system's own, loaded once.
using LookUp = std::function<FARPROC(const wchar_t* dll, const char* function)>;

// Replaces the look-up (an empty one brings the default back) and forgets what was found, so
// that a test can be an older Windows, or a Windows whose functions answer as the test says.
void setLookUp(LookUp lookUp);

// The default look-up, for a test's look-up to hand on to, and for the functions of DLLs the
// program needs only now and then (a screen reader's), which are loaded when first asked for.
FARPROC systemFunction(const wchar_t* dll, const char* function);

}  // namespace shell::dpi
