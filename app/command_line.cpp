/*
 * Sorts the arguments into help or version requests and unknown ones, then builds the answer.
 * Under the GNU rules any unknown argument ends it with a complaint and exit code 2; under the
 * Windows ones the unknowns are listed as ignored, the first request decides what is printed, and
 * with no request the game starts.
 */
#include "command_line.h"

#include <optional>
#include <vector>

namespace {

enum class TRequest { Help, Version };

std::optional<TRequest> RequestOf(std::string_view Argument, TArgumentRules Rules) {
  if (Argument == "--help") return TRequest::Help;
  if (Argument == "--version") return TRequest::Version;
  // "/?" and "-?" ask for help only under the Windows rules; under the GNU ones they fall through
  // as unknown.
  if (Rules == TArgumentRules::Windows && (Argument == "/?" || Argument == "-?")) {
    return TRequest::Help;
  }
  return std::nullopt;
}

std::string Quoted(std::string_view Argument) {
  std::string Text;
  Text.reserve(Argument.size() + 2);
  Text.append(1, '\'').append(Argument).append(1, '\'');
  return Text;
}

}  // namespace

TCommandLineAnswer AnswerCommandLine(std::span<const std::string> Arguments, std::string_view Name,
                                     std::string_view Version, std::string_view Usage,
                                     TArgumentRules Rules) {
  std::optional<TRequest> First;
  std::vector<std::string_view> Unknown;
  for (const std::string& Argument : Arguments) {
    if (const auto Request = RequestOf(Argument, Rules)) {
      // Later requests are still taken up, so "--version --help" prints the version and neither
      // counts as unknown.
      if (!First) First = Request;
    } else {
      Unknown.push_back(Argument);
    }
  }

  TCommandLineAnswer Answer;
  if (!Unknown.empty()) {
    if (Rules == TArgumentRules::Gnu) {
      // A right one does not excuse a wrong one: the first wrong one is named.
      Answer.ExitCode = 2;
      Answer.Errors = std::string(Name) + ": unknown argument " + Quoted(Unknown.front()) + "\n" +
                      std::string(Usage);
      return Answer;
    }
    std::string Named;
    // Unknown "a" and "b" give "skyhop: unknown arguments 'a', 'b' ignored".
    for (const std::string_view Argument : Unknown) {
      if (!Named.empty()) Named += ", ";
      Named += Quoted(Argument);
    }
    Answer.Errors = std::string(Name) +
                    (Unknown.size() == 1 ? ": unknown argument " : ": unknown arguments ") + Named +
                    " ignored\n";
  }
  // Under the Windows rules an answer can carry both Errors and StartGame.
  if (!First) {
    Answer.StartGame = true;
  } else if (*First == TRequest::Help) {
    Answer.Output = std::string(Usage);
  } else {
    Answer.Output = std::string(Name) + " " + std::string(Version) + "\n";
  }
  return Answer;
}
