/*
 * Builds the frame a form's pictures must make. Each picture's PNG is decoded with stb_image and
 * cached by file name, and the cached pixels are handed to the compositor's picture layers. The
 * layers are synced to the client area at the given scale, and what sync records as damage is
 * composed into a fresh buffer over the background colour.
 */
#include "reference_frame.h"

#include <map>
#include <stdexcept>

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "controls.h"

namespace skyhop::test {

namespace {

// Asks stb for four channels whatever the file stores, so premultipliedOf always gets RGBA; stb's
// buffer is freed once it has been converted.
composition::Pixels decoded(const std::string& file) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (rgba == nullptr) throw std::runtime_error("cannot read " + file);
  composition::Pixels pixels = composition::premultipliedOf(rgba, width, height);
  stbi_image_free(rgba);
  return pixels;
}

}  // namespace

composition::Pixels referenceFrame(const TForm& form, const std::string& picturesDir, double scale,
                                   std::uint32_t background) {
  // Keyed by file name with its suffix, so each file is decoded once. Inserting into a std::map
  // never moves existing entries, so the references the loader returns stay valid.
  std::map<std::string, composition::Pixels> loaded;
  composition::PictureLayers layers(
      form, [&](const std::string& name, double at) -> const composition::Pixels& {
        // Any scale above 1 picks the double-size file: 1.25 asks for "name@2x", and 1 asks for
        // "name".
        const std::string file = name + (at > 1 ? "@2x" : "");
        auto found = loaded.find(file);
        if (found == loaded.end()) {
          found = loaded.emplace(file, decoded(picturesDir + "/" + file + ".png")).first;
        }
        return found->second;
      });
  const geometry::Rect area = geometry::deviceRect(0, 0, static_cast<float>(form.ClientWidth),
                                                   static_cast<float>(form.ClientHeight), scale);
  geometry::Damage damage;
  layers.sync(scale, area, damage);
  composition::Pixels frame{area.width(), area.height(), {}, true};
  // Widened to size_t before multiplying, so a large device area cannot overflow int.
  frame.data.resize(static_cast<std::size_t>(area.width()) *
                    static_cast<std::size_t>(area.height()));
  // The row stride equals the width. Compose uses the damage that sync just filled, so sync must
  // come first.
  layers.compose({frame.data.data(), frame.width, frame.height, frame.width}, damage, background);
  return frame;
}

}  // namespace skyhop::test
