// Names of the picture and icon files, and where they live in Qt's resource system once
// skyhop_assets is linked.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace skyhop::assets {

// Names of the pictures; each is drawn and embedded at scale 1 and at scale 2.
inline constexpr std::array<const char*, 5> kPictureNames = {"bg", "pipeBottom", "pipeUp", "bird",
                                                             "fg"};

// Square sizes in pixels of the application icon, smallest first.
inline constexpr std::array<int, 5> kIconSizes = {16, 24, 32, 48, 256};

// Square sizes of the icon that the web page offers for installing it as an app: the ones
// browsers ask for, the home-screen and the splash-screen icon. Not part of the desktop's icon
// theme or the Windows icon.
inline constexpr std::array<int, 2> kWebIconSizes = {192, 512};

// "bird.png" at scale 1, "bird@2x.png" at scale 2.
inline QString pictureFileName(QStringView name, int scale) {
  const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
  return name.toString() + suffix + QStringLiteral(".png");
}

inline QString iconFileName(int size) { return QStringLiteral("icon-%1.png").arg(size); }

inline QString webIconFileName(int size) { return QStringLiteral("web-%1.png").arg(size); }

inline constexpr const char* kIcoFileName = "skyhop.ico";

// Resource path of a picture, e.g. ":/pictures/bird@2x.png".
QString picturePath(QStringView name, int scale);

// Resource path of a picture's pixels at scale 1, made from its PNG at build time and ready to
// draw (picture_pixels.h), e.g. ":/pixels/bird.pixels".
QString picturePixelsPath(QStringView name);

// Resource paths of the icon PNGs, in the order of kIconSizes.
QStringList iconPaths();

// Resource path of an icon's pixels, made from its PNG at build time like a picture's.
QString iconPixelsPath(int size);

}  // namespace skyhop::assets
