// The application object in the browser: one area of the page per form. There is no event loop
// to run: the browser's is the page's, so Run() makes the area, starts the clocks and returns,
// and the page's events call the shell from then on. The program's run-time outlives main() (the
// page is built to keep it), and the forms live as long as the page.

#include "../application.h"

#include <exception>
#include <string>

#include "form_window.h"
#include "page.h"

// Never destroyed: the page ends without running the program's exit.
TApplication* Application = new TApplication;

struct TApplication::Session {
  std::unique_ptr<shell::FormWindow> window;
};

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (!session_) session_ = std::make_unique<Session>();
}

void TApplication::Run() {
  Initialize();
  if (mainForm_ == nullptr || session_->window) return;
  try {
    session_->window = std::make_unique<shell::FormWindow>(*mainForm_);
    session_->window->startTimers();
    session_->window->paint();
  } catch (const std::exception& error) {
    const std::string line = std::string("skyhop: cannot start: ") + error.what();
    skyhop_report(line.c_str());
  }
}
