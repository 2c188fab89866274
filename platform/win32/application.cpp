// The application object on Win32: the process's DPI awareness and the common controls, started
// once (COM waits for the first screen reader: accessible.cpp); one window per form; the message
// loop.

#include "../application.h"

#include <windows.h>
// After windows.h, which it needs before it.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "control_sync.h"
#include "dpi.h"
#include "form_window.h"

namespace {

bool leadsSomewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A program of the GUI subsystem gets no console of its own. Started from one, its output would be
// lost unless it joins that console and points its standard streams at it; a stream the starter
// already redirected (a pipe, a file) is left alone.
void joinStartersConsole() {
  if (leadsSomewhere(STD_OUTPUT_HANDLE) && leadsSomewhere(STD_ERROR_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!leadsSomewhere(STD_OUTPUT_HANDLE) || _fileno(stdout) < 0) {
    if (std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  }
  if (!leadsSomewhere(STD_ERROR_HANDLE) || _fileno(stderr) < 0) {
    if (std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
}

// One line of explanation, where the player sees it: on standard error when the program has one,
// in a message box otherwise (started from the desktop). Then the program ends.
[[noreturn]] void giveUp(const std::string& why) {
  const std::string line = "skyhop: " + why;
  OutputDebugStringA((line + "\n").c_str());
  if (leadsSomewhere(STD_ERROR_HANDLE) && _fileno(stderr) >= 0) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  } else {
    const std::wstring text = shell::widen(line);
    MessageBoxW(nullptr, text.c_str(), L"skyhop", MB_OK | MB_ICONERROR);
  }
  std::exit(EXIT_FAILURE);
}

// Ctrl+C, Ctrl+Break or the console closing, when started from one: the window closes as by its
// close box. The handler runs on a thread of its own, so it only posts the request.
HWND closeOnConsoleSignal = nullptr;
BOOL WINAPI onConsoleSignal(DWORD /*signal*/) {
  const HWND window = closeOnConsoleSignal;
  if (window == nullptr) return FALSE;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

// Never destroyed: Run() frees the forms; a static destructor run by exit() must find nothing of
// the window's to tear down.
TApplication* Application = new TApplication;

struct TApplication::Session {};

TApplication::TApplication() : TComponent(nullptr) {
  // Before main() answers --help or --version.
  joinStartersConsole();
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (session_) return;
  // The manifest asks for per-monitor DPI awareness; a program built without it (the tests) asks
  // here.
  shell::dpi::makeProcessAware();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  if (!InitCommonControlsEx(&controls)) giveUp("cannot start the common controls");
  SetConsoleCtrlHandler(onConsoleSignal, TRUE);
  session_ = std::make_unique<Session>();
}

void TApplication::Run() {
  Initialize();
  std::string failure;
  if (mainForm_ != nullptr) {
    try {
      shell::FormWindow window(*mainForm_);
      window.startTimers();
      closeOnConsoleSignal = window.handle();
      window.show(SW_SHOWDEFAULT);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      closeOnConsoleSignal = nullptr;
    } catch (const std::exception& error) {
      // Only making the window can throw here (a picture the program should carry is missing or
      // cannot be decoded); handlers report their own failures and never get this far.
      failure = error.what();
    }
  }
  closeOnConsoleSignal = nullptr;
  DestroyComponents();
  mainForm_ = nullptr;
  session_.reset();
  if (!failure.empty()) giveUp("cannot start: " + failure);
}
