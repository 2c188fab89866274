// Vector drawings of every picture the game shows, rendered at any whole-number scale.
#pragma once

#include <QImage>

#include <vector>

#include "asset_paths.h"

class QPainter;

namespace skyhop::assets {

// One picture: its size at scale 1 and the code that draws it in those units.
struct Picture {
  const char* name;
  int width;
  int height;
  void (*draw)(QPainter& painter);
};

// Every picture, in the order of kPictureNames.
const std::vector<Picture>& pictures();

// Returns nullptr when no picture has that name.
const Picture* findPicture(const char* name);

// Draws the picture at scale times its size; the result is Format_RGBA8888 (not premultiplied),
// the byte layout the PNG writer stores.
QImage render(const Picture& picture, int scale);

// Draws the application icon as a size x size Format_RGBA8888 image, for any size; the
// committed ones are kIconSizes and kWebIconSizes.
QImage renderIcon(int size);

}  // namespace skyhop::assets
