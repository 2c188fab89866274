#pragma once
// Win32: the embedded pictures, decoded from the program's resources into ready premultiplied
// pixels for the frame's composition.

#include <string>

#include "../composition.h"
#include "../two_scales.h"

namespace shell {

// A picture the program carries as a PNG in an RCDATA resource of its own name ("bird", and
// "bird@2x" twice as fine), decoded once into premultiplied pixels. The finer one is decoded only
// when a screen above scale 1 first asks for it (TwoScales).
class EmbeddedPicture {
 public:
  EmbeddedPicture(std::string name, composition::Pixels normal);

  // The drawing best suited to a scale (DPI / 96): the finer one above 1, when there is one.
  const composition::Pixels& forScale(double scale) const { return pixels_.forScale(scale); }

  const std::string name;

 private:
  TwoScales<composition::Pixels> pixels_;
};

// The embedded picture of that name. Throws std::runtime_error naming the resource when it is
// missing or cannot be decoded.
const EmbeddedPicture& pictureNamed(const std::string& name);

// A PNG file's pixels, premultiplied. Throws std::runtime_error saying why when it cannot be
// decoded.
composition::Pixels decodePng(const void* bytes, std::size_t size);

}  // namespace shell
