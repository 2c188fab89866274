#pragma once
// What the program makes of its command line. Besides asking for its help or its version it takes
// no arguments, and it hands Qt none: Qt's own options are not the game's to offer.

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TCommandLineAnswer {
  int ExitCode = 0;
  std::string Output;  // for standard output
  std::string Errors;  // for standard error
};

// Nothing when the game is to start (no arguments). Otherwise what to print and the exit code:
// --help prints the usage and --version the name and version, both with 0; any other argument is
// named in one line with the usage after it, on standard error, with 2.
std::optional<TCommandLineAnswer> AnswerCommandLine(std::span<const char* const> Arguments,
                                                    std::string_view Name, std::string_view Version,
                                                    std::string_view Usage);
