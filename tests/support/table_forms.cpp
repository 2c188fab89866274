/*
 * Builds the two test forms in plain model code. Place makes each control a component of the form,
 * parents it to the form and sets its geometry. The constructors then set client sizes, pictures,
 * texts, tab orders and handlers. Each failing handler counts into its label through Count before
 * it throws, so the label shows the work was done even when the handler fails.
 */
#include "table_forms.h"

#include <stdexcept>
#include <string>

namespace behaviours {

namespace {

template <class T>
T* Place(TForm& Form, const char* Name, float X, float Y, float W, float H) {
  // Every control is parented straight to the form, so X and Y are client coordinates.
  T* Control = Form.CreateComponent<T>(Name);
  Control->SetParent(Form);
  Control->Position = {X, Y};
  Control->Width = W;
  Control->Height = H;
  return Control;
}

// Reads the text as an integer and adds one. std::stoi throws on text that is not a number, so
// each counted label must start as a number.
void Count(TLabel& Label) { Label.Text = std::to_string(std::stoi(Label.Text) + 1); }

}  // namespace

TControlsForm::TControlsForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "Controls";
  Caption = "Controls";
  SetClientSize(300, 200);
  Width = ClientWidth;
  Image1 = Place<TImage>(*this, "Image1", 0, 60, 300, 140);
  Image1->Bitmap = "bg";
  Image1->WrapMode = TImageWrapMode::Stretch;
  Label1 = Place<TLabel>(*this, "Label1", 250, 16, 45, 20);
  Label1->Text = "label";
  // Each row binds a reference to a member pointer, so the loop below assigns First to Fourth in
  // place.
  const struct {
    TButton*& Button;
    const char* Name;
    float X;
    int TabOrder;
  } buttons[] = {{First, "First", 10, 2},
                 {Second, "Second", 70, 0},
                 {Third, "Third", 130, 1},
                 {Fourth, "Fourth", 190, 1}};
  for (const auto& [Button, ButtonName, X, Order] : buttons) {
    Button = Place<TButton>(*this, ButtonName, X, 10, 50, 32);
    Button->Text = ButtonName;
    Button->Hint = ButtonName;
    Button->TabOrder = Order;
    // All four buttons share one counter.
    Button->OnClick = [this](TObject*) { ++Clicks; };
  }
  Second->StyleLookup = "arrowuptoolbutton";
}

TFailingForm::TFailingForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "Probe";
  Caption = "Probe";
  SetClientSize(300, 200);
  Width = ClientWidth;
  auto* Picture = Place<TImage>(*this, "Image1", 0, 0, 300, 200);
  Picture->Bitmap = "bg";
  Picture->WrapMode = TImageWrapMode::Stretch;
  Button1 = Place<TButton>(*this, "Button1", 10, 10, 80, 32);
  Button1->Text = "Throw";
  Button1->TabOrder = 2;
  auto* Button2 = Place<TButton>(*this, "Button2", 100, 10, 80, 32);
  Button2->Text = "Second";
  Button2->TabOrder = 0;
  auto* Button3 = Place<TButton>(*this, "Button3", 190, 10, 80, 32);
  Button3->Text = "Third";
  Button3->TabOrder = 1;
  Button1->OnClick = [this](TObject*) {
    Count(*Label1);
    // Counts come first. Click 1 leaves ClickCount at 1 and does not throw; click 2 throws "click
    // 2", click 3 does not, and click 4 throws.
    if (++ClickCount % 2 == 0) throw std::runtime_error("click " + std::to_string(ClickCount));
  };
  // The click handler above reads Label1 when it runs, not when it is set, so placing the labels
  // afterwards is enough.
  Label1 = Place<TLabel>(*this, "Label1", 10, 50, 80, 20);
  Label2 = Place<TLabel>(*this, "Label2", 10, 80, 80, 20);
  Label3 = Place<TLabel>(*this, "Label3", 10, 110, 80, 20);
  // "0" is the starting value, so the first Count writes "1".
  for (TLabel* Label : {Label1, Label2, Label3}) Label->Text = std::to_string(0);
  Label1->Hint = "Clicks";
  Label2->Hint = "Ticks";
  Label3->Hint = "Keys";
  Timer1 = CreateComponent<TTimer>("Timer1");
  Timer1->OnTimer = [this](TObject*) {
    Count(*Label2);
    // Only the first tick throws, after Label2 already shows 1.
    if (++TickCount == 1) throw std::logic_error("first tick");
  };
  OnKeyDown = [this](TObject*, Word& Key, WideChar&, TShiftState) {
    Count(*Label3);
    // The key code for T is taken as vkA plus the letter's distance from A. The handler throws an
    // int rather than an exception object.
    if (Key == vkA + ('T' - 'A')) throw 42;
  };
}

}  // namespace behaviours
