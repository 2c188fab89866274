#include <cstdlib>
#include <string>
#include <vector>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "rtl.h"
#include "skyhop_identity.h"
#include "skyhop_usage.h"
#include "standard_streams.h"

// What escapes it (no memory left to make the form) ends the program through std::terminate,
// as a failure at start should; the handlers' exceptions are caught where the shell calls them.
int main(int argc, char* argv[]) {  // NOLINT(bugprone-exception-escape)
#ifdef _WIN32
  constexpr TArgumentRules Rules = TArgumentRules::Windows;
#else
  constexpr TArgumentRules Rules = TArgumentRules::Gnu;
#endif
  const std::vector<std::string> Arguments = ProgramArguments(argc, argv);
  const TCommandLineAnswer Answer =
      AnswerCommandLine(Arguments, skyhop::Name, skyhop::Version, UsageText, Rules);
  // An answer that could not be written (a full disk, a closed pipe) is no success; a note that
  // could not be is no reason not to play.
  const bool Answered = WriteText(stdout, Answer.Output);
  WriteText(stderr, Answer.Errors);
  if (!Answer.StartGame) return Answered ? Answer.ExitCode : EXIT_FAILURE;

  Randomize();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
