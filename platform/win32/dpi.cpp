/*
 * Finds the Windows 10 and 8.1 DPI functions by name at run time and falls back from them to the
 * calls every supported Windows has. functions() resolves all the pointers under the mutex and
 * keeps them in found; setLookUp swaps the resolver and clears found, so the next call resolves
 * again through the new one. Each public function takes a copy of the table, then tries the newest
 * function it holds, then the older one, then the system-wide call.
 */
#include "dpi.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace shell::dpi {

namespace {

// The functions as the headers declare them; only their types are taken (no import follows).
using SetProcessDpiAwarenessContextFunction = decltype(&::SetProcessDpiAwarenessContext);
using GetDpiForWindowFunction = decltype(&::GetDpiForWindow);
using AdjustWindowRectExForDpiFunction = decltype(&::AdjustWindowRectExForDpi);
using SystemParametersInfoForDpiFunction = decltype(&::SystemParametersInfoForDpi);
using SetProcessDpiAwarenessFunction = decltype(&::SetProcessDpiAwareness);
using GetDpiForMonitorFunction = decltype(&::GetDpiForMonitor);

// Each pointer stays null when its DLL or function is missing.
struct Functions {
  // Windows 10.
  SetProcessDpiAwarenessContextFunction setProcessDpiAwarenessContext = nullptr;
  GetDpiForWindowFunction getDpiForWindow = nullptr;
  AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi = nullptr;
  SystemParametersInfoForDpiFunction systemParametersInfoForDpi = nullptr;
  // Windows 8.1.
  SetProcessDpiAwarenessFunction setProcessDpiAwareness = nullptr;
  GetDpiForMonitorFunction getDpiForMonitor = nullptr;
};

// Guards lookUp and found; functions() hands back a copy, so the pointers are called without
// holding it.
std::mutex lock;
LookUp lookUp;  // empty: the system's
std::optional<Functions> found;

template <typename Function>
void find(Function& into, const wchar_t* dll, const char* name) {
  // An empty std::function tests false, which selects the default look-up.
  const FARPROC address = lookUp ? lookUp(dll, name) : systemFunction(dll, name);
  // A function pointer of another type, as GetProcAddress's always is.
  into = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

Functions functions() {
  const std::lock_guard<std::mutex> held(lock);
  if (!found) {
    Functions all;
    find(all.setProcessDpiAwarenessContext, L"user32.dll", "SetProcessDpiAwarenessContext");
    find(all.getDpiForWindow, L"user32.dll", "GetDpiForWindow");
    find(all.adjustWindowRectExForDpi, L"user32.dll", "AdjustWindowRectExForDpi");
    find(all.systemParametersInfoForDpi, L"user32.dll", "SystemParametersInfoForDpi");
    // Windows 8.1's, for when 10's are missing: shcore is not loaded for nothing.
    if (all.setProcessDpiAwarenessContext == nullptr || all.getDpiForWindow == nullptr) {
      find(all.setProcessDpiAwareness, L"shcore.dll", "SetProcessDpiAwareness");
      find(all.getDpiForMonitor, L"shcore.dll", "GetDpiForMonitor");
    }
    // Kept even when every pointer is null, so nothing is looked for again until setLookUp.
    found = all;
  }
  return *found;
}

}  // namespace

FARPROC systemFunction(const wchar_t* dll, const char* function) {
  // An already loaded DLL is found without another load.
  HMODULE module = GetModuleHandleW(dll);
  // Only from the system's folder, never one beside the program. Windows 7 without its 2011
  // loader update refuses the flag: the DLL is then named by its full path there.
  if (module == nullptr) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Only a refused flag is retried; a DLL that is absent still gives null.
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A length of MAX_PATH or more means the folder did not fit in the buffer, and no load is
    // tried.
    if (length > 0 && length < MAX_PATH) {
      const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
      module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
  }
  return module != nullptr ? GetProcAddress(module, function) : nullptr;
}

void setLookUp(LookUp replacement) {
  const std::lock_guard<std::mutex> held(lock);
  lookUp = std::move(replacement);
  found.reset();
}

void makeProcessAware() {
  const Functions api = functions();
  if (api.setProcessDpiAwarenessContext != nullptr) {
    if (api.setProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    // Set already (by the manifest), or v2 unknown (1607), which takes v1.
    if (GetLastError() == ERROR_ACCESS_DENIED) return;
    // Its result is not checked: if v1 is refused as well, the process keeps the awareness it had.
    api.setProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    return;
  }
  if (api.setProcessDpiAwareness != nullptr) {
    api.setProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
    return;
  }
  // System-DPI aware: Vista and 7 offer nothing finer.
  SetProcessDPIAware();
}

UINT ofSystem() {
  HDC screen = GetDC(nullptr);
  // With no screen DC the default 96 is taken; max(dpi, 1) keeps the result usable as a divisor.
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return static_cast<UINT>(std::max(dpi, 1));
}

UINT ofWindow(HWND window) {
  const Functions api = functions();
  if (api.getDpiForWindow != nullptr) {
    // A zero answer (a handle that is no window) falls through to the monitor's DPI.
    if (const UINT dpi = api.getDpiForWindow(window); dpi > 0) return dpi;
  }
  if (api.getDpiForMonitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    // The vertical DPI is taken, as ofSystem takes LOGPIXELSY.
    if (SUCCEEDED(api.getDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && y > 0) return y;
  }
  return ofSystem();
}

bool adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  const Functions api = functions();
  if (api.adjustWindowRectExForDpi != nullptr) {
    return api.adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi) != FALSE;
  }
  // Without the Windows 10 call the dpi argument is unused: the frame is the system DPI's.
  return AdjustWindowRectEx(&rect, style, FALSE, exStyle) != FALSE;
}

bool nonClientMetrics(NONCLIENTMETRICSW& metrics, UINT dpi) {
  const Functions api = functions();
  // Set before either call, both of which read it.
  metrics.cbSize = sizeof metrics;
  if (api.systemParametersInfoForDpi != nullptr) {
    return api.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                          dpi) != FALSE;
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  const int from = static_cast<int>(ofSystem());
  const int to = static_cast<int>(dpi);
  // Only the fonts are scaled; the other metrics stay at the system DPI.
  for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                         &metrics.lfStatusFont, &metrics.lfMessageFont}) {
    // MulDiv keeps the sign of a character height: -12 at 96 DPI becomes -18 at 144.
    font->lfHeight = MulDiv(font->lfHeight, to, from);
  }
  return true;
}

}  // namespace shell::dpi
