// The page of the test forms that the table of shell behaviours runs on besides the game's own
// (tests/support/table_forms.h), one per address: ?form=controls shows the controls form,
// ?form=failing (or no query) the form whose handlers fail.
#include <emscripten.h>

#include <string>

#include "application.h"
#include "table_forms.h"

namespace {

behaviours::TControlsForm* Controls = nullptr;
behaviours::TFailingForm* Failing = nullptr;

}  // namespace

int main() {
  Application->Initialize();
  const std::string query = emscripten_run_script_string("location.search");
  if (query == "?form=controls") {
    Application->CreateForm(Controls);
  } else {
    Application->CreateForm(Failing);
  }
  Application->Run();
  return 0;
}
