#pragma once
// The game's one form: the scene of pictures, button, labels and timers, and its four handlers.

#include <array>

#include "controls.h"

class TForm1 : public TForm {
 public:
  TImage* Image1 = nullptr;    // playfield background
  TImage* Image2 = nullptr;    // bottom pipe of pair 1
  TImage* Image3 = nullptr;    // top pipe of pair 1
  TImage* Image4 = nullptr;    // top pipe of pair 2
  TImage* Image5 = nullptr;    // bottom pipe of pair 2
  TImage* Image6 = nullptr;    // bottom pipe of pair 3
  TImage* Image7 = nullptr;    // top pipe of pair 3
  TImage* Image8 = nullptr;    // the bird
  TTimer* Timer1 = nullptr;    // fall clock
  TTimer* Timer2 = nullptr;    // scroll clock
  TImage* Image9 = nullptr;    // ground bar
  TButton* Button1 = nullptr;  // up button
  TLabel* Label1 = nullptr;    // score
  TLabel* Label2 = nullptr;    // hits

  // The three pipe pairs, each a top pipe hanging over its bottom pipe, in the order the ticks
  // take them.
  struct TPipePair {
    TImage* Top = nullptr;
    TImage* Bottom = nullptr;
  };
  std::array<TPipePair, 3> PipePairs{};

  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void Button1Click(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, WideChar& KeyChar, TShiftState Shift);

  explicit TForm1(TComponent* AOwner);
};

extern TForm1* Form1;
