#pragma once
// Web: the game's pictures as the page holds them, by name. The page loads them (each at scale 1
// and twice as fine, @2x) before the program starts; the canvas draws them from there.

#include <string>

namespace shell {

// A picture the page holds. Drawing picks its finer copy above devicePixelRatio 1.
class PagePicture {
 public:
  // The picture of that name, or an empty one when the page holds none.
  static PagePicture named(const std::string& name);

  bool empty() const { return id_ < 0; }
  int id() const { return id_; }
  // Its size at scale 1, in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  bool operator==(const PagePicture&) const = default;

 private:
  int id_ = -1;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace shell
