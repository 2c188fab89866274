// The stack protector's guard and its failure handler for skyhop.exe, in place of GCC's libssp.
//
// libssp fills the guard through the CryptoAPI (CryptAcquireContext, CryptGenRandom): that loads
// the RSA provider with crypt32 and bcrypt before main(), and under Wine bcrypt brings up GnuTLS,
// whose p11-kit stays mapped for good; half a megabyte of the program's memory, for eight random
// bytes. The C run-time's rand_s draws them from the system's generator (RtlGenRandom) without
// loading anything. Defining both symbols here keeps the linker from taking libssp's object.

// rand_s is declared only on request.
#define _CRT_RAND_S  // NOLINT(bugprone-reserved-identifier): the C run-time's own switch
#include <windows.h>

#include <cstdint>
#include <cstdlib>

extern "C" {

// Checked by every protected function on its way out. Zero until the constructor below runs, as
// libssp's is: nothing protected returns across that moment.
// The names are the compiler's: they are what its protected functions call and read.
std::uintptr_t __stack_chk_guard = 0;  // NOLINT(bugprone-reserved-identifier)

// A smashed stack: nothing of the program may run any more, not even its exception handlers, so
// the process ends at once with the status Windows gives an overrun stack (what __fastfail does).
[[noreturn]] void __stack_chk_fail() {  // NOLINT(bugprone-reserved-identifier)
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
  __builtin_unreachable();
}
}

namespace {

// Unprotected itself: it changes the guard its own check would read.
__attribute__((constructor(101), no_stack_protector)) void fillStackGuard() {
  std::uintptr_t guard = 0;
  for (std::size_t filled = 0; filled < sizeof guard; filled += sizeof(unsigned int)) {
    unsigned int random = 0;
    if (rand_s(&random) != 0) continue;
    guard |= static_cast<std::uintptr_t>(random) << (filled * 8);
  }
  // A guard of zero would let a string overrun pass unnoticed; the system's generator failing is
  // no reason to go without one.
  if (guard == 0) guard = reinterpret_cast<std::uintptr_t>(&guard) ^ GetTickCount64() ^ 0x2f8a1c3d;
  __stack_chk_guard = guard;
}

}  // namespace
