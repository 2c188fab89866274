#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "composition.h"
#include "two_scales.h"

namespace shell {

// A picture embedded in the program. At its own size it is drawn straight from the pixels the
// build made ready (nothing to decode); at twice that size it is decoded from its PNG only when a
// finer screen first asks for it (TwoScales).
class EmbeddedPicture {
 public:
  EmbeddedPicture(QImage normal, bool opaque, QString doubledPath);

  // The drawing best suited to a device pixel ratio.
  const QImage& forPixelRatio(qreal ratio) const { return images_.forScale(ratio); }
  // The same, as the pixels the window composes its frame from (copied once, when first asked).
  const composition::Pixels& pixelsFor(qreal ratio) const;

  const QImage& normal() const { return images_.normal(); }
  const bool opaque;

 private:
  TwoScales<QImage> images_;
  mutable std::optional<composition::Pixels> normalPixels_;
  mutable std::optional<composition::Pixels> doubledPixels_;
};

// The embedded picture of that name (see skyhop::assets::picturePath). Throws
// std::runtime_error naming it when it is missing or cannot be decoded.
const EmbeddedPicture& pictureNamed(const std::string& name);

}  // namespace shell
