// The frame the desktop shells compose for the game's first scene (reference_frame.h), for the
// browser suite to hold the page's canvas to, written as straight RGBA.
//   frame_reference PICTURES_DIR SCALE WIDTH HEIGHT OUT
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1.h"
#include "reference_frame.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: frame_reference PICTURES_DIR SCALE WIDTH HEIGHT OUT\n");
    return 2;
  }
  try {
    TForm1 form(nullptr);
    form.SetClientSize(std::atoi(argv[3]), std::atoi(argv[4]));
    const composition::Pixels frame =
        skyhop::test::referenceFrame(form, argv[1], std::atof(argv[2]), 0xfff0f0f0);  // the page's
    std::vector<std::uint8_t> rgba(frame.data.size() * 4);
    composition::straightInto(frame, rgba.data());
    std::FILE* out = std::fopen(argv[5], "wb");
    if (out == nullptr || std::fwrite(rgba.data(), 1, rgba.size(), out) != rgba.size() ||
        std::fclose(out) != 0) {
      throw std::runtime_error(std::string("cannot write ") + argv[5]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "frame_reference: %s\n", error.what());
    return 1;
  }
  return 0;
}
