#pragma once
// The application object: brings the window system up, creates the forms and runs the event loop.

#include <memory>

#include "controls.h"

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Connects to the window system. Exits the program with a clear message when there is none.
  void Initialize();

  // Creates a form owned by the application; the first one created is the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = CreateComponent<T>();
    if (mainForm_ == nullptr) mainForm_ = Reference;
  }

  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and dispatches events until it is closed, then frees the forms.
  void Run();

 private:
  struct Session;
  std::unique_ptr<Session> session_;
  TForm* mainForm_ = nullptr;
};

extern TApplication* Application;
