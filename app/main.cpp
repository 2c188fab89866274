#include "Unit1.h"
#include "application.h"
#include "rtl.h"

int main() {
  Randomize();
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
