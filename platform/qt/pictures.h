#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "composition.h"

namespace shell {

// A picture embedded in the program. At its own size it is drawn straight from the pixels the
// build made ready (nothing to decode); at twice that size it is decoded from its PNG only when a
// finer screen first asks for it (most screens never do, and that drawing has four times the
// pixels to decode and keep).
class EmbeddedPicture {
 public:
  EmbeddedPicture(QImage normal, bool opaque, QString doubledPath)
      : normal(std::move(normal)), opaque(opaque), doubledPath_(std::move(doubledPath)) {}

  // The drawing best suited to a device pixel ratio.
  const QImage& forPixelRatio(qreal ratio) const;
  // The same, as the pixels the window composes its frame from (copied once, when first asked).
  const composition::Pixels& pixelsFor(qreal ratio) const;

  const QImage normal;
  const bool opaque;

 private:
  QString doubledPath_;
  mutable std::optional<QImage> doubled_;  // null inside when the program carries none
  mutable std::optional<composition::Pixels> normalPixels_;
  mutable std::optional<composition::Pixels> doubledPixels_;
};

// The embedded picture of that name (see skyhop::assets::picturePath). Throws
// std::runtime_error naming it when it is missing or cannot be decoded.
const EmbeddedPicture& pictureNamed(const std::string& name);

}  // namespace shell
