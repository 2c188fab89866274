#pragma once

#include <functional>
#include <string_view>

namespace shell {

// Runs a handler of the game's. An exception it lets out is reported on standard error and
// swallowed, so that it never unwinds through Qt and play goes on. Returns whether it completed.
bool callHandler(std::string_view what, const std::function<void()>& handler) noexcept;

}  // namespace shell
