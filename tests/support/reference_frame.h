#pragma once
// The frame every shell must show of a form's pictures: the compositor's (composition.h) over the
// pictures' own PNG files, read with Debian's stb rather than with any shell's decoder, at a scale
// and over a background colour. Each shell's suite holds what its window or canvas shows to it.

#include <cstdint>
#include <string>

#include "composition.h"

class TForm;

namespace skyhop::test {

// Pictures by name from PICTURES_DIR/NAME.png, and NAME@2x.png above a scale of 1; throws
// std::runtime_error for one it cannot read.
composition::Pixels referenceFrame(const TForm& form, const std::string& picturesDir, double scale,
                                   std::uint32_t background);

}  // namespace skyhop::test
