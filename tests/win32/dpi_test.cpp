// The display scale on the Windows before 10: Windows 8.1 knows each monitor's DPI, Vista and 7
// only the system's. Wine has Windows 10's functions whatever version it is told to be, so the
// older Windows are made here by the shell's look-up not finding them, and a monitor at another
// scale by a look-up that finds a stand-in.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs before it.
#include <shellscalingapi.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Unit1.h"
#include "dpi.h"
#include "form_window.h"

// Found by gtest's comparisons, which look beside RECT, in the global namespace.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

namespace {

namespace dpi = shell::dpi;

const std::set<std::string> windows10Only = {"SetProcessDpiAwarenessContext", "GetDpiForWindow",
                                             "AdjustWindowRectExForDpi",
                                             "SystemParametersInfoForDpi"};
const std::set<std::string> windows81Only = {"SetProcessDpiAwareness", "GetDpiForMonitor"};

// What the stand-ins were asked.
HMONITOR monitorAsked = nullptr;
int dpiTypeAsked = -1;
std::vector<int> awarenessAsked;
std::vector<DPI_AWARENESS_CONTEXT> contextsAsked;
DWORD contextRefusal = ERROR_SUCCESS;

HRESULT WINAPI monitorAt144(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* x, UINT* y) {
  monitorAsked = monitor;
  dpiTypeAsked = type;
  *x = *y = 144;
  return S_OK;
}

HRESULT WINAPI recordAwareness(PROCESS_DPI_AWARENESS awareness) {
  awarenessAsked.push_back(awareness);
  return S_OK;
}

// Takes only per-monitor v1, as Windows 10 before 1703 does, or refuses everything as it does
// once the manifest has set the awareness.
BOOL WINAPI contextOf1607(DPI_AWARENESS_CONTEXT context) {
  contextsAsked.push_back(context);
  if (contextRefusal != ERROR_SUCCESS) {
    SetLastError(contextRefusal);
    return FALSE;
  }
  if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

template <typename Function>
FARPROC procedure(Function function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// A Windows without the named functions, and with these stand-ins for others.
dpi::LookUp windowsWithout(const std::set<std::string>& missing,
                           const std::vector<std::pair<std::string, FARPROC>>& standIns = {}) {
  return [missing, standIns](const wchar_t* dll, const char* function) -> FARPROC {
    for (const auto& [name, standIn] : standIns) {
      if (name == function) return standIn;
    }
    if (missing.count(function) != 0) return nullptr;
    return dpi::systemFunction(dll, function);
  };
}

std::set<std::string> both(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

class OlderWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorAsked = nullptr;
    dpiTypeAsked = -1;
    awarenessAsked.clear();
    contextsAsked.clear();
    contextRefusal = ERROR_SUCCESS;
  }
  void TearDown() override {
    shell.reset();
    dpi::setLookUp({});
  }

  void makeWindow() {
    shell = std::make_unique<shell::FormWindow>(form);
    shell->show(SW_SHOWNORMAL);
  }
  SIZE clientSize() const {
    RECT client;
    GetClientRect(shell->handle(), &client);
    return {client.right, client.bottom};
  }
  LONG labelFontHeight() const {
    LOGFONTW font = {};
    EXPECT_NE(GetObjectW(shell->labelFont(), sizeof font, &font), 0);
    return font.lfHeight;
  }
  static LONG systemMessageFontHeight() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_NE(metrics.lfMessageFont.lfHeight, 0) << "a font height to scale";
    return metrics.lfMessageFont.lfHeight;
  }

  TForm1 form{nullptr};
  std::unique_ptr<shell::FormWindow> shell;
};

TEST_F(OlderWindows, TheDefaultLookUpFindsOnlyWhatTheSystemHas) {
  EXPECT_NE(dpi::systemFunction(L"user32.dll", "CreateWindowExW"), nullptr);
  EXPECT_EQ(dpi::systemFunction(L"user32.dll", "NoSuchFunction"), nullptr);
  EXPECT_EQ(dpi::systemFunction(L"no-such-library.dll", "CreateWindowExW"), nullptr);
  // Wine has Windows 10's and 8.1's: the program on it takes the newest way.
  EXPECT_NE(dpi::systemFunction(L"user32.dll", "GetDpiForWindow"), nullptr);
  EXPECT_NE(dpi::systemFunction(L"shcore.dll", "GetDpiForMonitor"), nullptr);
}

TEST_F(OlderWindows, OnWindows81TheMonitorsDpiSizesTheWindowAndItsFont) {
  dpi::setLookUp(windowsWithout(windows10Only, {{"GetDpiForMonitor", procedure(monitorAt144)}}));
  makeWindow();
  EXPECT_EQ(shell->dpi(), 144u);
  EXPECT_EQ(monitorAsked, MonitorFromWindow(shell->handle(), MONITOR_DEFAULTTONEAREST));
  EXPECT_EQ(dpiTypeAsked, MDT_EFFECTIVE_DPI) << "the scale the player chose, not the panel's";
  EXPECT_EQ(clientSize().cx, 567);
  EXPECT_EQ(clientSize().cy, 720);
  EXPECT_EQ(shell->shownRect(*form.Image8), (RECT{24, 300, 74, 338}));
  // The system's message font is for the system's DPI, here scaled to the monitor's.
  EXPECT_EQ(labelFontHeight(), MulDiv(systemMessageFontHeight(), 144, dpi::ofSystem()));
}

TEST_F(OlderWindows, OnWindows7TheWindowIsAtTheSystemDpi) {
  dpi::setLookUp(windowsWithout(both(windows10Only, windows81Only)));
  makeWindow();
  const UINT system = dpi::ofSystem();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(system, static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY)));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(shell->dpi(), system);
  EXPECT_EQ(clientSize().cx, MulDiv(378, static_cast<int>(system), 96));
  EXPECT_EQ(clientSize().cy, MulDiv(480, static_cast<int>(system), 96));
  EXPECT_EQ(labelFontHeight(), systemMessageFontHeight());
  // The form's outer width is the window's, frame and all, in logical units.
  RECT outer;
  GetWindowRect(shell->handle(), &outer);
  EXPECT_EQ(form.Width, MulDiv(outer.right - outer.left, 96, static_cast<int>(system)));
}

TEST_F(OlderWindows, TheProcessAsksForTheBestAwarenessItsWindowsHas) {
  // Windows 8.1: its own per-monitor awareness.
  dpi::setLookUp(
      windowsWithout(windows10Only, {{"SetProcessDpiAwareness", procedure(recordAwareness)}}));
  dpi::makeProcessAware();
  EXPECT_EQ(awarenessAsked, std::vector<int>{PROCESS_PER_MONITOR_DPI_AWARE});

  // Windows 10 before 1703 has no v2 and takes v1; none is asked of 8.1's function.
  awarenessAsked.clear();
  dpi::setLookUp(windowsWithout({}, {{"SetProcessDpiAwarenessContext", procedure(contextOf1607)},
                                     {"SetProcessDpiAwareness", procedure(recordAwareness)}}));
  dpi::makeProcessAware();
  EXPECT_EQ(contextsAsked,
            (std::vector<DPI_AWARENESS_CONTEXT>{DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2,
                                                DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE}));
  EXPECT_TRUE(awarenessAsked.empty());

  // Set already by the manifest: Windows refuses any other, and nothing more is tried.
  contextsAsked.clear();
  contextRefusal = ERROR_ACCESS_DENIED;
  dpi::setLookUp(windowsWithout({}, {{"SetProcessDpiAwarenessContext", procedure(contextOf1607)},
                                     {"SetProcessDpiAwareness", procedure(recordAwareness)}}));
  dpi::makeProcessAware();
  EXPECT_EQ(contextsAsked,
            std::vector<DPI_AWARENESS_CONTEXT>{DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2});
  EXPECT_TRUE(awarenessAsked.empty());

  // Vista and 7: the system's DPI, through the function every Windows since Vista has (it cannot
  // be told from here, where the process is aware already); nothing not found is called.
  dpi::setLookUp(windowsWithout(both(windows10Only, windows81Only)));
  dpi::makeProcessAware();
}

}  // namespace
