#include "Unit1.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "rtl.h"

TForm1* Form1 = nullptr;

namespace {

struct TPlacement {
  float X, Y, Width, Height;
  TAlignLayout Align = TAlignLayout::None;
};

template <class T>
T* Place(TForm1& Form, TContainer& Parent, const char* Name, TPlacement At) {
  T* Control = Form.CreateComponent<T>(Name);
  Control->SetParent(Parent);
  Control->Position = {At.X, At.Y};
  Control->Width = At.Width;
  Control->Height = At.Height;
  Control->Align = At.Align;
  return Control;
}

TImage* PlaceImage(TForm1& Form, TContainer& Parent, const char* Name, TPlacement At,
                   const char* Picture) {
  auto* Image = Place<TImage>(Form, Parent, Name, At);
  Image->Bitmap = Picture;
  Image->WrapMode = TImageWrapMode::Stretch;
  return Image;
}

TLabel* PlaceCounter(TForm1& Form, TContainer& Parent, const char* Name, TPlacement At,
                     int TabOrder) {
  auto* Label = Place<TLabel>(Form, Parent, Name, At);
  // Built as a string: assigning the literal here trips a false -Wrestrict in g++ 12.
  Label->Text = std::string("0");
  Label->TabOrder = TabOrder;
  return Label;
}

// The counters live only as label text: parse, add one with 32-bit wrap-around, format.
void IncrementCounter(TLabel& Counter) {
  const auto Value = static_cast<std::uint32_t>(StrToInt(Counter.Text));
  Counter.Text = IntToStr(static_cast<std::int32_t>(Value + 1u));
}

// Only the bird's top and right edges take part in a hit.
bool BottomPipeHit(const TImage& Pipe, const TImage& Bird) {
  return Pipe.Position.X <= double{Bird.Position.X} + Bird.Width &&
         Pipe.Position.Y <= Bird.Position.Y;
}

bool TopPipeHit(const TImage& Pipe, const TImage& Bird) {
  return Pipe.Position.X <= double{Bird.Position.X} + Bird.Width &&
         Bird.Position.Y <= double{Pipe.Position.Y} + Pipe.Height;
}

// A hit pair goes to just beyond the visible area, keeping its opening.
void CountHitAndThrowOut(TForm1& Form, const TForm1::TPipePair& Pair) {
  IncrementCounter(*Form.Label2);
  Pair.Bottom->Position.X = static_cast<float>(Form.Width);
  Pair.Top->Position.X = static_cast<float>(Form.Width);
}

// A pair whose top pipe has passed the playfield's left edge comes back at its right edge with
// a new opening, and scores.
void RecycleIfPassed(TForm1& Form, const TForm1::TPipePair& Pair) {
  constexpr double PipeGap = 70;
  constexpr std::int64_t PipeHeightReserve = 100;
  const TImage& Playfield = *Form.Image1;
  TImage& TopPipe = *Pair.Top;
  TImage& BottomPipe = *Pair.Bottom;
  if (!(Playfield.Position.X > TopPipe.Position.X)) return;
  TopPipe.Position.X = static_cast<float>(double{Playfield.Width} - TopPipe.Width);
  BottomPipe.Position.X = static_cast<float>(double{Playfield.Width} - BottomPipe.Width);
  IncrementCounter(*Form.Label1);
  const std::int64_t h = Random(Round(Playfield.Height) - PipeHeightReserve);
  TopPipe.Height = static_cast<float>(h);
  BottomPipe.Position.Y = static_cast<float>(TopPipe.Height + PipeGap);
  BottomPipe.Height = static_cast<float>(double{Playfield.Height} - TopPipe.Height - PipeGap);
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  Name = "Form1";
  Caption = "Form1";
  ClientWidth = 378;
  ClientHeight = 480;
  Width = ClientWidth;  // until the window system reports its frame
  OnKeyDown = std::bind_front(&TForm1::FormKeyDown, this);

  // Creation order is drawing order: pipes over the sky, the bird over the pipes, the ground
  // bar over everything below the playfield.
  Image1 = PlaceImage(*this, *this, "Image1", {0, 0, 378, 448, TAlignLayout::Client}, "bg");
  Image2 = PlaceImage(*this, *this, "Image2", {104, 248, 40, 201}, "pipeBottom");
  Image3 = PlaceImage(*this, *this, "Image3", {104, 0, 40, 177}, "pipeUp");
  Image4 = PlaceImage(*this, *this, "Image4", {208, 0, 40, 73}, "pipeUp");
  Image5 = PlaceImage(*this, *this, "Image5", {208, 152, 40, 296}, "pipeBottom");
  Image6 = PlaceImage(*this, *this, "Image6", {312, 360, 40, 88}, "pipeBottom");
  Image7 = PlaceImage(*this, *this, "Image7", {312, 0, 40, 297}, "pipeUp");
  Image8 = PlaceImage(*this, *this, "Image8", {16, 200, 33, 25}, "bird");
  PipePairs = {{{Image3, Image2}, {Image4, Image5}, {Image7, Image6}}};

  Timer1 = CreateComponent<TTimer>("Timer1");
  Timer1->OnTimer = std::bind_front(&TForm1::Timer1Timer, this);
  Timer2 = CreateComponent<TTimer>("Timer2");
  Timer2->OnTimer = std::bind_front(&TForm1::Timer2Timer, this);

  Image9 = PlaceImage(*this, *this, "Image9", {0, 448, 378, 32, TAlignLayout::Bottom}, "fg");
  Button1 = Place<TButton>(*this, *Image9, "Button1", {0, 0, 80, 32, TAlignLayout::Left});
  Button1->StyleLookup = "arrowuptoolbutton";
  Button1->Text = "Button1";
  Button1->TabOrder = 0;
  Button1->Hint = "Flap (Up arrow)";
  Button1->OnClick = std::bind_front(&TForm1::Button1Click, this);
  Label1 = PlaceCounter(*this, *Image9, "Label1", {80, 0, 65, 32, TAlignLayout::Left}, 1);
  Label2 = PlaceCounter(*this, *Image9, "Label2", {145, 0, 72, 32, TAlignLayout::Left}, 2);
  Label1->Hint = "Score";
  Label2->Hint = "Hits";

  Realign();
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  constexpr double FallStep = 25;
  Image8->Position.Y = static_cast<float>(Image8->Position.Y + FallStep);

  // Pair by pair, the bottom pipe first; each test sees the moves of the ones before it.
  for (const TPipePair& Pair : PipePairs) {
    if (BottomPipeHit(*Pair.Bottom, *Image8)) CountHitAndThrowOut(*this, Pair);
    if (TopPipeHit(*Pair.Top, *Image8)) CountHitAndThrowOut(*this, Pair);
  }
}

void TForm1::Timer2Timer(TObject* /*Sender*/) {
  constexpr double ScrollStep = 10;
  for (const TPipePair& Pair : PipePairs) {
    for (TImage* Pipe : {Pair.Top, Pair.Bottom}) {
      Pipe->Position.X = static_cast<float>(Pipe->Position.X - ScrollStep);
    }
  }
  for (const TPipePair& Pair : PipePairs) RecycleIfPassed(*this, Pair);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  constexpr double FlapStep = 15;
  Image8->Position.Y = static_cast<float>(Image8->Position.Y - FlapStep);
}

void TForm1::FormKeyDown(TObject* /*Sender*/, Word& Key, WideChar& /*KeyChar*/,
                         TShiftState /*Shift*/) {
  constexpr double FlapStep = 15;
  if (Key == vkUp) Image8->Position.Y = static_cast<float>(Image8->Position.Y - FlapStep);
}
