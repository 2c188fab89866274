// The stack guard skyhop.exe carries (app/stack_guard_windows.cpp), linked into a program of its
// own that can overrun a buffer on purpose: "stack_guard_check" prints the guard and returns,
// "stack_guard_check overrun" writes past an 8-byte buffer, which must end the process before
// the function returns.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the compiler's name for it
extern "C" std::uintptr_t __stack_chk_guard;

namespace {

__attribute__((noinline)) void copyInto(const char* text, std::size_t size) {
  char buffer[8];
  std::memcpy(buffer, text, size);
  std::printf("copied %.*s\n", 1, buffer);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::printf("guard %016llx\n", static_cast<unsigned long long>(__stack_chk_guard));
  std::fflush(stdout);
  static const char text[64] = "0123456789abcdef0123456789abcdef0123456789abcdef";
  const bool overrun = argc > 1 && std::string_view(argv[1]) == "overrun";
  // Through a volatile, so that the compiler cannot see the overrun coming and refuse it.
  volatile std::size_t size = overrun ? 40 : 4;
  copyInto(text, size);
  std::puts("returned");
  return 0;
}
