// The frame the desktop shells compose for the game's first scene, for the browser suite to hold
// the page's canvas to: the same compositor (composition.h) over the same pictures, decoded with
// Debian's stb as the Win32 shell decodes them, at a scale and a size, written as straight RGBA.
//   frame_reference PICTURES_DIR SCALE WIDTH HEIGHT OUT
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "Unit1.h"
#include "composition.h"

namespace {

composition::Pixels decoded(const std::string& file) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (rgba == nullptr) throw std::runtime_error("cannot read " + file);
  composition::Pixels pixels = composition::premultipliedOf(rgba, width, height);
  stbi_image_free(rgba);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: frame_reference PICTURES_DIR SCALE WIDTH HEIGHT OUT\n");
    return 2;
  }
  try {
    const std::string pictures = argv[1];
    const double scale = std::atof(argv[2]);
    TForm1 form(nullptr);
    form.SetClientSize(std::atoi(argv[3]), std::atoi(argv[4]));
    std::map<std::string, composition::Pixels> loaded;
    composition::PictureLayers layers(
        form, [&](const std::string& name, double at) -> const composition::Pixels& {
          const std::string file = name + (at > 1 ? "@2x" : "");
          auto found = loaded.find(file);
          if (found == loaded.end()) {
            found = loaded.emplace(file, decoded(pictures + "/" + file + ".png")).first;
          }
          return found->second;
        });
    const geometry::Rect area = geometry::deviceRect(0, 0, static_cast<float>(form.ClientWidth),
                                                     static_cast<float>(form.ClientHeight), scale);
    geometry::Damage damage;
    layers.sync(scale, area, damage);
    composition::Pixels frame{area.width(), area.height(), {}, true};
    frame.data.resize(static_cast<std::size_t>(area.width()) * area.height());
    layers.compose({frame.data.data(), frame.width, frame.height, frame.width}, damage,
                   0xfff0f0f0);  // the page's form colour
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
