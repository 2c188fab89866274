#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace shell {

// A picture embedded in the program, decoded once: at its own size when first named, and at
// twice that size only when a finer screen first asks for it (most screens never do, and that
// drawing has four times the pixels to decode and keep).
class Picture {
 public:
  Picture(QImage normal, bool opaque, QString doubledPath)
      : normal(std::move(normal)), opaque(opaque), doubledPath_(std::move(doubledPath)) {}

  // The drawing best suited to a device pixel ratio.
  const QImage& forPixelRatio(qreal ratio) const;

  const QImage normal;
  const bool opaque;

 private:
  QString doubledPath_;
  mutable std::optional<QImage> doubled_;  // null inside when the program carries none
};

// The embedded picture of that name (":/pictures/NAME.png", and NAME@2x.png beside it).
// Throws std::runtime_error naming it when it is missing or cannot be decoded.
const Picture& pictureNamed(const std::string& name);

}  // namespace shell
