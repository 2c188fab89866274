#include "command_line.h"

std::optional<TCommandLineAnswer> AnswerCommandLine(std::span<const char* const> Arguments,
                                                    std::string_view Name, std::string_view Version,
                                                    std::string_view Usage) {
  if (Arguments.empty()) return std::nullopt;
  for (const std::string_view Argument : Arguments) {
    if (Argument != "--help" && Argument != "--version") {
      return TCommandLineAnswer{2, "",
                                std::string(Name) + ": unknown argument '" + std::string(Argument) +
                                    "'\n" + std::string(Usage)};
    }
  }
  // Every argument is one of the two; the first one asked decides.
  if (std::string_view(Arguments.front()) == "--help")
    return TCommandLineAnswer{0, std::string(Usage), ""};
  return TCommandLineAnswer{0, std::string(Name) + " " + std::string(Version) + "\n", ""};
}
