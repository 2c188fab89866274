/*
 * Finds a picture the page holds by its name and keeps its id and its size at scale 1.
 */
#include "pictures.h"

#include "page.h"

namespace shell {

PagePicture PagePicture::named(const std::string& name) {
  PagePicture picture;
  const int id = skyhop_picture_find(name.c_str());
  // A negative id from the page leaves the defaults (id -1, size 0 by 0), so empty() is true.
  if (id < 0) return picture;
  picture.id_ = id;
  picture.width_ = skyhop_picture_width(id);
  picture.height_ = skyhop_picture_height(id);
  return picture;
}

}  // namespace shell
