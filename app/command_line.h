#pragma once
// What the program makes of its command line. Besides asking for its help or its version it takes
// no arguments, and it hands the window system none: Qt's own options are not the game's to offer.

#include <span>
#include <string>
#include <string_view>

// Whose conventions the command line follows. On Linux an argument the program does not know is
// a mistake to point out (GNU style, exit code 2). A Windows player meets arguments they never
// typed (a file dropped on the program, a shortcut's target, a launcher's switches) and, started
// from the desktop, has no console to read a complaint on: there they are noted and ignored, and
// /? asks for the help as it does of Windows' own commands.
enum class TArgumentRules { Gnu, Windows };

struct TCommandLineAnswer {
  bool StartGame = false;  // after writing what there is to write
  int ExitCode = 0;        // when the game is not started
  std::string Output;      // for standard output
  std::string Errors;      // for standard error
};

// No arguments start the game. --help prints the usage and --version the name and version, both
// with 0; the first of them given decides. Any other argument, under the GNU rules, is named in one
// line with the usage after it, on standard error, with 2; under the Windows ones it is named in
// one line on standard error and otherwise changes nothing.
TCommandLineAnswer AnswerCommandLine(std::span<const std::string> Arguments, std::string_view Name,
                                     std::string_view Version, std::string_view Usage,
                                     TArgumentRules Rules);
