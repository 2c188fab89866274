#pragma once
// The test forms the table of shell behaviours runs on besides the game's own (plain model code,
// no window system): every shell's suite shows the same ones.

#include "controls.h"

namespace behaviours {

// Four buttons created First, Second, Third, Fourth whose TabOrder says Second, Third, Fourth,
// First (Third and Fourth share one: creation order decides); Second shows the up-arrow. A
// picture and a label beside them take no focus. Each button's Hint is its name, which is how
// the browser's suite tells them apart.
class TControlsForm : public TForm {
 public:
  explicit TControlsForm(TComponent* AOwner);

  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;
  TButton* First = nullptr;
  TButton* Second = nullptr;
  TButton* Third = nullptr;
  TButton* Fourth = nullptr;
  int Clicks = 0;
};

// Handlers that fail, each after doing its work, so that what a shell does with an exception out
// of a handler shows:
//   Button1: every click counts in Label1; every second one then throws.
//   Timer1: every tick counts in Label2; the first one then throws.
//   OnKeyDown: every key-down counts in Label3; one of T then throws (not an std::exception).
// Button2 and Button3, made after Button1, come before it in TabOrder: Button2, Button3, Button1.
class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* AOwner);

  TButton* Button1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TTimer* Timer1 = nullptr;

 private:
  int ClickCount = 0;
  int TickCount = 0;
};

}  // namespace behaviours
