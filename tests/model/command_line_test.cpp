// What the program makes of its arguments before anything of the window system starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr char Usage[] = "Usage: game [--help | --version]\n";

struct ArgumentsCase {
  std::vector<const char*> arguments;
  int exitCode;
  std::string output;
  std::string errors;
};

TEST(CommandLine, NoArgumentsStartTheGame) {
  EXPECT_FALSE(AnswerCommandLine({}, "game", "1.2.3.4", Usage).has_value());
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndAnythingElseIsNamedWithTheUsage) {
  const std::string unknown = ": unknown argument ";
  // clang-format off
  const ArgumentsCase cases[] = {
      {{"--help"}, 0, Usage, ""},
      {{"--version"}, 0, "game 1.2.3.4\n", ""},
      {{"--version", "--help"}, 0, "game 1.2.3.4\n", ""},  // the first one asked decides
      {{"--help", "--version"}, 0, Usage, ""},
      {{"--frobnicate"}, 2, "", "game" + unknown + "'--frobnicate'\n" + Usage},
      // Qt's own options are not the game's.
      {{"-platform", "offscreen"}, 2, "", "game" + unknown + "'-platform'\n" + Usage},
      {{"-style=fusion"}, 2, "", "game" + unknown + "'-style=fusion'\n" + Usage},
      // A right one does not excuse a wrong one after it.
      {{"--help", "extra"}, 2, "", "game" + unknown + "'extra'\n" + Usage},
      {{"--version", "--version", "-v"}, 2, "", "game" + unknown + "'-v'\n" + Usage},
      {{"-h"}, 2, "", "game" + unknown + "'-h'\n" + Usage},
      {{"--HELP"}, 2, "", "game" + unknown + "'--HELP'\n" + Usage},
      {{"--help="}, 2, "", "game" + unknown + "'--help='\n" + Usage},
      {{"--"}, 2, "", "game" + unknown + "'--'\n" + Usage},
      {{""}, 2, "", "game" + unknown + "''\n" + Usage},
  };
  // clang-format on
  for (const ArgumentsCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto answer = AnswerCommandLine(c.arguments, "game", "1.2.3.4", Usage);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ExitCode, c.exitCode);
    EXPECT_EQ(answer->Output, c.output);
    EXPECT_EQ(answer->Errors, c.errors);
  }
}

}  // namespace
