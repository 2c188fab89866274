#include "standard_streams.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// After windows.h, which it needs before it.
#include <shellapi.h>
#endif

#ifdef _WIN32

namespace {

std::string Utf8Of(const wchar_t* Wide) {
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Wide, -1, nullptr, 0, nullptr, nullptr);
  if (Size <= 1) return {};
  std::string Text(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Wide, -1, Text.data(), Size, nullptr, nullptr);
  Text.pop_back();  // the terminating zero
  return Text;
}

std::wstring WideOf(std::string_view Utf8) {
  if (Utf8.empty()) return {};
  const int Length = static_cast<int>(Utf8.size());
  const int Size = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Length, nullptr, 0);
  std::wstring Text(static_cast<std::size_t>(Size > 0 ? Size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), Length, Text.data(), Size);
  return Text;
}

// The console behind a stream, or nothing when it leads to a file, a pipe or nowhere.
HANDLE ConsoleOf(std::FILE* Stream) {
  const int Descriptor = _fileno(Stream);
  if (Descriptor < 0) return nullptr;
  const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
  DWORD Mode = 0;
  if (Handle == INVALID_HANDLE_VALUE || !GetConsoleMode(Handle, &Mode)) return nullptr;
  return Handle;
}

// Whether anything follows the program's own name, read as CommandLineToArgvW reads it: up to
// the closing quote when the line starts with one, else up to the first space or tab.
bool HasArguments(const wchar_t* Line) {
  if (*Line == L'"') {
    do ++Line;
    while (*Line != L'\0' && *Line != L'"');
    if (*Line == L'"') ++Line;
  } else {
    while (*Line != L'\0' && *Line != L' ' && *Line != L'\t') ++Line;
  }
  while (*Line == L' ' || *Line == L'\t') ++Line;
  return *Line != L'\0';
}

// shell32 splits the line, and is loaded only when there is something to split: with the shlwapi
// it brings, it is 0.8 MB of a start under Wine. From the system's folder (Windows 7 without its
// 2011 loader update refuses the flag; shell32 is one of its known DLLs, which come from there
// whatever the search order).
decltype(&::CommandLineToArgvW) Splitter() {
  HMODULE Shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (Shell == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    Shell = LoadLibraryW(L"shell32.dll");
  }
  const FARPROC Found = Shell != nullptr ? GetProcAddress(Shell, "CommandLineToArgvW") : nullptr;
  return reinterpret_cast<decltype(&::CommandLineToArgvW)>(reinterpret_cast<void (*)()>(Found));
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  const wchar_t* Line = GetCommandLineW();
  if (!HasArguments(Line)) return {};
  // argv is in the ANSI code page, which cannot hold most of what a command line may carry: it
  // serves only where shell32 cannot be had.
  const auto Split = Splitter();
  if (Split == nullptr) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  int Count = 0;
  wchar_t** Wide = Split(Line, &Count);
  std::vector<std::string> Arguments;
  if (Wide == nullptr) return Arguments;
  for (int I = 1; I < Count; ++I) Arguments.push_back(Utf8Of(Wide[I]));
  LocalFree(Wide);
  return Arguments;
}

bool WriteText(std::FILE* Stream, std::string_view Utf8) {
  if (Utf8.empty()) return true;
  if (const HANDLE Console = ConsoleOf(Stream)) {
    // Bytes would be read in the console's code page; its own characters are UTF-16.
    std::fflush(Stream);
    const std::wstring Text = WideOf(Utf8);
    DWORD Written = 0;
    return WriteConsoleW(Console, Text.data(), static_cast<DWORD>(Text.size()), &Written,
                         nullptr) &&
           Written == Text.size();
  }
  // msvcrt's streams may be unbuffered: a write that failed leaves nothing for fflush to fail on,
  // only the stream's error flag.
  const bool Written = std::fwrite(Utf8.data(), 1, Utf8.size(), Stream) == Utf8.size();
  return std::fflush(Stream) == 0 && Written && !std::ferror(Stream);
}

#else

std::vector<std::string> ProgramArguments(int argc, char* argv[]) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool WriteText(std::FILE* Stream, std::string_view Utf8) {
  if (Utf8.empty()) return true;
  const bool Written = std::fwrite(Utf8.data(), 1, Utf8.size(), Stream) == Utf8.size();
  return std::fflush(Stream) == 0 && Written && !std::ferror(Stream);
}

#endif
