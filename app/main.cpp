#include <cstdio>
#include <cstdlib>
#include <span>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "rtl.h"
#include "skyhop_identity.h"
#include "skyhop_usage.h"

int main(int argc, char* argv[]) {
  const std::span<const char* const> Arguments =
      argc > 1 ? std::span<const char* const>(argv + 1, argv + argc)
               : std::span<const char* const>();
  if (const auto Answer = AnswerCommandLine(Arguments, skyhop::Name, skyhop::Version, UsageText)) {
    std::fputs(Answer->Output.c_str(), stdout);
    std::fputs(Answer->Errors.c_str(), stderr);
    // An answer that could not be written (a full disk, a closed pipe) is no success.
    if (std::fflush(stdout) != 0) return EXIT_FAILURE;
    return Answer->ExitCode;
  }

  Randomize();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
