/*
 * Runs a game handler under try, prints any exception it lets out to standard error under the
 * given label, and returns false rather than rethrowing.
 */
#include "dispatch.h"

#include <cstdio>
#include <exception>

namespace shell {

bool callHandler(std::string_view what, const std::function<void()>& handler) noexcept {
  const auto report = [what](const char* message) {
    // %.*s prints exactly what.size() characters, as a string_view need not end in a null.
    std::fprintf(stderr, "skyhop: %.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
                 message);
    std::fflush(stderr);
  };
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("unknown exception");
  }
  return false;
}

}  // namespace shell
