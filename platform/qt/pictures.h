#pragma once

#include <QImage>
#include <string>

namespace shell {

// A picture embedded in the program, decoded once, at its own size and at twice that size.
struct Picture {
  QImage normal;
  QImage doubled;  // null when the program carries no double-size drawing
  bool opaque = false;

  // The drawing best suited to a device pixel ratio.
  const QImage& forPixelRatio(qreal ratio) const;
};

// The embedded picture of that name (":/pictures/NAME.png", and NAME@2x.png beside it).
// Throws std::runtime_error naming it when it is missing or cannot be decoded.
const Picture& pictureNamed(const std::string& name);

}  // namespace shell
