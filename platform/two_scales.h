#pragma once
// A picture the program carries at its own size and, for finer screens, at twice that size.

#include <functional>
#include <optional>
#include <utility>

namespace shell {

// The drawing at its own size is at hand from the start; the one twice as fine is decoded only
// when a screen above scale 1 first asks for it (most screens never do, and it has four times
// the pixels to decode and keep). Where the program carries none, the own size serves every scale.
template <class Image>
class TwoScales {
 public:
  // decodeDoubled gives the finer drawing, or nothing when the program carries none.
  TwoScales(Image normal, std::function<std::optional<Image>()> decodeDoubled)
      : normal_(std::move(normal)), decodeDoubled_(std::move(decodeDoubled)) {}

  const Image& normal() const { return normal_; }

  // The drawing best suited to a scale (device pixels per logical unit).
  const Image& forScale(double scale) const {
    if (scale <= 1.0) return normal_;
    if (decodeDoubled_) {
      // Asked once, also when it fails (the failure is reported once, then the own size serves).
      const auto decode = std::exchange(decodeDoubled_, nullptr);
      doubled_ = decode();
    }
    return doubled_ ? *doubled_ : normal_;
  }

 private:
  Image normal_;
  mutable std::function<std::optional<Image>()> decodeDoubled_;
  mutable std::optional<Image> doubled_;
};

}  // namespace shell
