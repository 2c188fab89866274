// The Win32 shell's tests: the application object starts what the shell needs (per-monitor DPI
// awareness, COM, the common controls), as the program's main() has it do.
#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
