// A form of the probe's own for the browser suite: handlers that throw, so that the suite sees
// what the page does with an exception out of a handler (reports it once, plays on).
//   Button1: every click counts in Label1; every second one throws after counting.
//   Timer1: its first tick throws; every tick counts in Label2.
//   A key-down of T throws; every key-down counts in Label3.
//   Button2 and Button3, made after Button1, come before it in TabOrder: Button2, Button3, Button1.
#include <stdexcept>
#include <string>

#include "application.h"
#include "controls.h"

namespace {

class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
    Name = "Probe";
    Caption = "Probe";
    SetClientSize(300, 200);
    Picture = Place<TImage>("Image1", 0, 0, 300, 200);
    Picture->Bitmap = "bg";
    Picture->WrapMode = TImageWrapMode::Stretch;
    Button1 = Place<TButton>("Button1", 10, 10, 80, 32);
    Button1->Text = "Throw";
    Button1->TabOrder = 2;
    auto* Button2 = Place<TButton>("Button2", 100, 10, 80, 32);
    Button2->Text = "Second";
    Button2->TabOrder = 0;
    auto* Button3 = Place<TButton>("Button3", 190, 10, 80, 32);
    Button3->Text = "Third";
    Button3->TabOrder = 1;
    Button1->OnClick = [this](TObject*) {
      Count(*Clicks);
      if (++ClickCount % 2 == 0) throw std::runtime_error("click " + std::to_string(ClickCount));
    };
    Clicks = Place<TLabel>("Label1", 10, 50, 80, 20);
    Ticks = Place<TLabel>("Label2", 10, 80, 80, 20);
    Keys = Place<TLabel>("Label3", 10, 110, 80, 20);
    for (TLabel* Label : {Clicks, Ticks, Keys}) Label->Text = "0";
    Clicks->Hint = "Clicks";
    Ticks->Hint = "Ticks";
    Keys->Hint = "Keys";
    auto* Timer1 = CreateComponent<TTimer>("Timer1");
    Timer1->OnTimer = [this](TObject*) {
      Count(*Ticks);
      if (++TickCount == 1) throw std::logic_error("first tick");
    };
    OnKeyDown = [this](TObject*, Word& Key, WideChar&, TShiftState) {
      Count(*Keys);
      if (Key == vkA + ('T' - 'A')) throw 42;
    };
  }

 private:
  template <class T>
  T* Place(const char* Name, float X, float Y, float W, float H) {
    T* Control = CreateComponent<T>(Name);
    Control->SetParent(*this);
    Control->Position = {X, Y};
    Control->Width = W;
    Control->Height = H;
    return Control;
  }
  static void Count(TLabel& Label) { Label.Text = std::to_string(std::stoi(Label.Text) + 1); }

  TImage* Picture = nullptr;
  TButton* Button1 = nullptr;
  TLabel* Clicks = nullptr;
  TLabel* Ticks = nullptr;
  TLabel* Keys = nullptr;
  int ClickCount = 0;
  int TickCount = 0;
};

TProbeForm* Probe = nullptr;

}  // namespace

int main() {
  Application->Initialize();
  Application->CreateForm(Probe);
  Application->Run();
  return 0;
}
