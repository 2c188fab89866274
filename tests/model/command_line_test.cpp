// What the program makes of its arguments before anything of the window system starts, under the
// GNU rules (Linux) and the Windows ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr char Usage[] = "Usage: game [--help | --version]\n";

struct ArgumentsCase {
  std::vector<std::string> arguments;
  bool startGame;
  int exitCode;
  std::string output;
  std::string errors;
};

void expectAnswers(const std::vector<ArgumentsCase>& cases, TArgumentRules rules) {
  for (const ArgumentsCase& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += "[" + argument + "]";
    SCOPED_TRACE(trace);
    const TCommandLineAnswer answer =
        AnswerCommandLine(c.arguments, "game", "1.2.3.4", Usage, rules);
    EXPECT_EQ(answer.StartGame, c.startGame);
    if (!c.startGame) {
      EXPECT_EQ(answer.ExitCode, c.exitCode);
    }
    EXPECT_EQ(answer.Output, c.output);
    EXPECT_EQ(answer.Errors, c.errors);
  }
}

TEST(CommandLine, GnuRulesAnswerHelpAndVersionAndRefuseAnythingElseWithTheUsage) {
  const std::string unknown = "game: unknown argument ";
  const std::string version = "game 1.2.3.4\n";
  expectAnswers(
      {
          {{}, true, 0, "", ""},
          {{"--help"}, false, 0, Usage, ""},
          {{"--version"}, false, 0, version, ""},
          {{"--version", "--help"}, false, 0, version, ""},  // the first one asked decides
          {{"--help", "--version"}, false, 0, Usage, ""},
          {{"--frobnicate"}, false, 2, "", unknown + "'--frobnicate'\n" + Usage},
          // Qt's own options are not the game's.
          {{"-platform", "offscreen"}, false, 2, "", unknown + "'-platform'\n" + Usage},
          {{"-style=fusion"}, false, 2, "", unknown + "'-style=fusion'\n" + Usage},
          // A right one does not excuse a wrong one after it.
          {{"--help", "extra"}, false, 2, "", unknown + "'extra'\n" + Usage},
          {{"--version", "--version", "-v"}, false, 2, "", unknown + "'-v'\n" + Usage},
          {{"-h"}, false, 2, "", unknown + "'-h'\n" + Usage},
          // Windows' spellings mean nothing here.
          {{"/?"}, false, 2, "", unknown + "'/?'\n" + Usage},
          {{"-?"}, false, 2, "", unknown + "'-?'\n" + Usage},
          {{"--HELP"}, false, 2, "", unknown + "'--HELP'\n" + Usage},
          {{"--help="}, false, 2, "", unknown + "'--help='\n" + Usage},
          {{"--"}, false, 2, "", unknown + "'--'\n" + Usage},
          {{""}, false, 2, "", unknown + "''\n" + Usage},
          {{"--h\xC3\xA9lp"}, false, 2, "", unknown + "'--h\xC3\xA9lp'\n" + Usage},
      },
      TArgumentRules::Gnu);
}

TEST(CommandLine, WindowsRulesTakeSlashQuestionMarkAndPlayOnPastWhatTheyDoNotKnow) {
  const std::string version = "game 1.2.3.4\n";
  // "ゲーム", as UTF-8: it comes back as it went in.
  const std::string japanese = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  expectAnswers(
      {
          {{}, true, 0, "", ""},
          {{"--help"}, false, 0, Usage, ""},
          {{"/?"}, false, 0, Usage, ""},
          {{"-?"}, false, 0, Usage, ""},
          {{"--version"}, false, 0, version, ""},
          {{"/?", "--version"}, false, 0, Usage, ""},  // the first one asked decides
          {{"--version", "/?"}, false, 0, version, ""},
          // Anything else is named once, on one line, and the game starts.
          {{"--bogus"}, true, 0, "", "game: unknown argument '--bogus' ignored\n"},
          {{"C:\\Users\\me\\Desktop\\notes.txt"},  // a file dropped on the program
           true,
           0,
           "",
           "game: unknown argument 'C:\\Users\\me\\Desktop\\notes.txt' ignored\n"},
          {{"-h", "/help", ""}, true, 0, "", "game: unknown arguments '-h', '/help', '' ignored\n"},
          {{"--h\xC3\xA9lp", japanese},
           true,
           0,
           "",
           "game: unknown arguments '--h\xC3\xA9lp', '" + japanese + "' ignored\n"},
          // An answer asked for is given, and what it came with is still named.
          {{"--help", "extra"}, false, 0, Usage, "game: unknown argument 'extra' ignored\n"},
          {{"/HELP", "--version"}, false, 0, version, "game: unknown argument '/HELP' ignored\n"},
      },
      TArgumentRules::Windows);
}

}  // namespace
