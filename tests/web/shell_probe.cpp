// The page of the test forms that the table of shell behaviours runs on besides the game's own
// (tests/support/table_forms.h), one per address: ?form=controls shows the controls form,
// ?form=failing (or no query) the form whose handlers fail.
#include <emscripten.h>

#include "application.h"
#include "table_forms.h"

namespace {

behaviours::TControlsForm* Controls = nullptr;
behaviours::TFailingForm* Failing = nullptr;

// The page runs no eval(): the address is read by script of the program's own.
// clang-format off
EM_JS(int, asksForControls, (), { return location.search == '?form=controls' ? 1 : 0; });
// clang-format on

}  // namespace

int main() {  // NOLINT(bugprone-exception-escape): a failure to start fails the test
  Application->Initialize();
  if (asksForControls() != 0) {
    Application->CreateForm(Controls);
  } else {
    Application->CreateForm(Failing);
  }
  Application->Run();
  return 0;
}
