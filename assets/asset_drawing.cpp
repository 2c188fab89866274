#include "asset_drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace skyhop::assets {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Playfield and picture sizes at scale 1.
constexpr int kBgWidth = 288;
constexpr int kBgHeight = 512;
constexpr int kPipeWidth = 52;
constexpr int kPipeBottomHeight = 378;
constexpr int kPipeUpHeight = 242;
constexpr int kBirdWidth = 38;
constexpr int kBirdHeight = 26;
constexpr int kFgWidth = 306;
constexpr int kFgHeight = 118;

// The ground scrolls by whole periods of its stripes, so everything on it repeats every 18 px;
// 306 - 288 is one period, which lets the game wrap the strip without a visible jump.
constexpr double kGroundPeriod = 18;

QColor rgb(int hex) { return QColor::fromRgb(hex >> 16, (hex >> 8) & 0xff, hex & 0xff); }

// Draws at x and one period either side so that the picture tiles sideways without a seam.
template <typename Draw>
void drawWrapped(QPainter& p, double period, Draw&& draw) {
  for (int k = -1; k <= 1; ++k) {
    p.save();
    p.translate(k * period, 0);
    draw();
    p.restore();
  }
}

// ---------------------------------------------------------------------------------------------
// Background

// Cloud puff radius along the band; sums of whole waves over the width keep it seamless.
double cloudRadius(double x) {
  const double t = 2 * kPi * x / kBgWidth;
  return 20 + 6 * std::sin(3 * t + 0.4) + 4 * std::sin(7 * t + 1.9) + 2 * std::sin(11 * t);
}

void drawClouds(QPainter& p) {
  constexpr double kBase = 350;
  constexpr double kStep = 13;
  const QColor rim = rgb(0xc8e8f0);
  const QColor puff = rgb(0xeaf8fb);
  p.setPen(Qt::NoPen);
  // A slightly darker, larger copy behind each puff gives the clouds a soft outline.
  for (const auto& layer : {std::pair{rim, 1.5}, std::pair{puff, 0.0}}) {
    const double grow = layer.second;
    p.setBrush(layer.first);
    drawWrapped(p, kBgWidth, [&] {
      for (double x = 0; x < kBgWidth; x += kStep) {
        const double r = cloudRadius(x) + grow;
        p.drawEllipse(QPointF(x, kBase - cloudRadius(x) * 0.55), r, r);
      }
    });
    p.drawRect(QRectF(0, kBase - 8 - grow, kBgWidth, kBgHeight - kBase));
  }
}

struct Building {
  double x;
  double width;
  double top;
};

void drawBuilding(QPainter& p, const Building& b, double bottom, const QColor& wall,
                  const QColor& edge, const QColor& window, int seed) {
  p.setPen(QPen(edge, 1));
  p.setBrush(wall);
  p.drawRect(QRectF(b.x + 0.5, b.top + 0.5, b.width - 1, bottom - b.top));
  p.setPen(Qt::NoPen);
  p.setBrush(window);
  constexpr double kCol = 5;
  constexpr double kRow = 6;
  int cell = seed;
  for (double y = b.top + 4; y + 3 < bottom; y += kRow) {
    for (double x = b.x + 3; x + 2 <= b.x + b.width - 2; x += kCol) {
      // Leave most windows dark so the lit ones read as a pattern rather than a grid.
      if ((cell++ * 7 + seed) % 5 < 2) {
        p.drawRect(QRectF(x, y, 2, 3));
      }
    }
  }
}

void drawCity(QPainter& p) {
  constexpr double kBottom = 410;
  // Taller, paler towers behind a lower front row give the skyline some depth.
  static constexpr Building kBack[] = {
      {6, 20, 326},   {40, 14, 338},  {62, 22, 316},  {100, 16, 334}, {126, 24, 322},
      {160, 14, 342}, {182, 22, 320}, {216, 18, 336}, {246, 20, 324}, {274, 12, 340},
  };
  static constexpr Building kFront[] = {
      {0, 22, 356},   {20, 16, 344},  {34, 26, 362},  {58, 14, 340},  {70, 24, 352},
      {92, 18, 366},  {108, 28, 346}, {134, 16, 360}, {148, 22, 342}, {168, 30, 356},
      {196, 14, 346}, {208, 24, 364}, {230, 18, 350}, {246, 26, 344}, {270, 20, 360},
  };
  drawWrapped(p, kBgWidth, [&] {
    int seed = 1;
    for (const Building& b : kBack) {
      drawBuilding(p, b, kBottom, rgb(0xcdeee6), rgb(0xb4e0d6), rgb(0xe4f7f2), seed++);
    }
    for (const Building& b : kFront) {
      drawBuilding(p, b, kBottom, rgb(0xb5e3d3), rgb(0x92cdb9), rgb(0xd8f3ea), seed++);
    }
  });
}

// Bush height along the foot of the city; whole waves over the width keep it seamless.
double bushRadius(double x) {
  const double t = 2 * kPi * x / kBgWidth;
  return 12 + 4 * std::sin(5 * t + 0.7) + 2.5 * std::sin(13 * t + 2.2);
}

void drawBushes(QPainter& p) {
  constexpr double kBase = 398;
  constexpr double kStep = 14;
  p.setPen(Qt::NoPen);
  // Back row first, darker and offset half a step, so the front row's bumps stand out.
  struct Row {
    QColor rim;
    QColor fill;
    double offset = 0;
    double lift = 0;
  };
  const Row rows[] = {
      {rgb(0x3f9a44), rgb(0x5cba52), kStep / 2, 9},
      {rgb(0x4aa848), rgb(0x72d060), 0, 0},
  };
  for (const Row& row : rows) {
    for (const auto& layer : {std::pair{row.rim, 1.5}, std::pair{row.fill, 0.0}}) {
      const double grow = layer.second;
      p.setBrush(layer.first);
      drawWrapped(p, kBgWidth, [&] {
        for (double x = row.offset; x < kBgWidth + row.offset; x += kStep) {
          const double r = bushRadius(x) + grow;
          p.drawEllipse(QPointF(x, kBase - row.lift), r, r);
        }
      });
    }
  }
}

void drawGrass(QPainter& p) {
  constexpr double kTop = 398;
  QLinearGradient grass(0, kTop, 0, kBgHeight);
  grass.setColorAt(0, rgb(0x64c452));
  grass.setColorAt(1, rgb(0x4ea640));
  p.setPen(Qt::NoPen);
  p.setBrush(grass);
  p.drawRect(QRectF(0, kTop, kBgWidth, kBgHeight - kTop));
}

void drawBackground(QPainter& p) {
  QLinearGradient sky(0, 0, 0, 380);
  sky.setColorAt(0, rgb(0x3fa9e0));
  sky.setColorAt(0.6, rgb(0x74c6ec));
  sky.setColorAt(1, rgb(0xb0e2f4));
  p.fillRect(QRectF(0, 0, kBgWidth, kBgHeight), sky);
  drawClouds(p);
  drawCity(p);
  drawBushes(p);
  drawGrass(p);
}

// ---------------------------------------------------------------------------------------------
// Pipes

constexpr double kCapHeight = 24;
constexpr double kBodyInset = 2;
constexpr double kPipeOutline = 2;

QLinearGradient pipeShading(double left, double right) {
  QLinearGradient g(left, 0, right, 0);
  g.setColorAt(0.00, rgb(0x5a9a2c));
  g.setColorAt(0.08, rgb(0x9edf5e));
  g.setColorAt(0.17, rgb(0xe2f9ae));
  g.setColorAt(0.27, rgb(0xa6e264));
  g.setColorAt(0.55, rgb(0x76c233));
  g.setColorAt(0.85, rgb(0x5a9c26));
  g.setColorAt(1.00, rgb(0x44801c));
  return g;
}

// Drawn with the cap at the top; the hanging pipe is the same drawing mirrored vertically.
void drawPipe(QPainter& p, double height, bool capAtTop) {
  if (!capAtTop) {
    p.translate(0, height);
    p.scale(1, -1);
  }
  const QColor outline = rgb(0x2c4a14);
  const double half = kPipeOutline / 2;

  // The body runs past the far edge so that its open end has no outline.
  const double left = kBodyInset;
  const double right = kPipeWidth - kBodyInset;
  p.setPen(Qt::NoPen);
  p.setBrush(pipeShading(left, right));
  p.drawRect(QRectF(left, kCapHeight - 1, right - left, height));
  // Shadow cast by the cap's rim onto the body.
  p.setBrush(QColor(0x1e, 0x40, 0x0c, 90));
  p.drawRect(QRectF(left, kCapHeight, right - left, 3));
  p.setPen(QPen(outline, kPipeOutline));
  p.drawLine(QPointF(left + half, kCapHeight), QPointF(left + half, height + 1));
  p.drawLine(QPointF(right - half, kCapHeight), QPointF(right - half, height + 1));

  const QRectF cap(half, half, kPipeWidth - kPipeOutline, kCapHeight - kPipeOutline);
  p.setPen(QPen(outline, kPipeOutline));
  p.setBrush(pipeShading(0, kPipeWidth));
  p.drawRoundedRect(cap, 2.5, 2.5);
  // A light line under the open rim and a darker one above the joint make the cap look round.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawRect(QRectF(kPipeOutline + 1, kPipeOutline, kPipeWidth - 2 * kPipeOutline - 2, 2));
  p.setBrush(QColor(0x1e, 0x40, 0x0c, 60));
  p.drawRect(QRectF(kPipeOutline, kCapHeight - kPipeOutline - 3, kPipeWidth - 2 * kPipeOutline, 3));
}

void drawPipeBottom(QPainter& p) { drawPipe(p, kPipeBottomHeight, true); }
void drawPipeUp(QPainter& p) { drawPipe(p, kPipeUpHeight, false); }

// ---------------------------------------------------------------------------------------------
// Bird, in a 38 x 26 box facing right

// Below a few pixels per unit fine parts turn to mush, so small icons leave them out.
enum class BirdDetail { kFull, kReduced, kMinimal };

struct BirdStyle {
  double outline;  // in bird units
  BirdDetail detail;
};

void drawBird(QPainter& p, const BirdStyle& style) {
  QPen pen(rgb(0x3a2616), style.outline);
  pen.setJoinStyle(Qt::RoundJoin);

  const bool full = style.detail == BirdDetail::kFull;
  const bool minimal = style.detail == BirdDetail::kMinimal;
  if (full) {
    // Tail feathers poke out behind the body.
    QPainterPath tail;
    tail.moveTo(6, 10.5);
    tail.lineTo(1.5, 8.5);
    tail.quadTo(0.6, 12, 2.2, 14.5);
    tail.lineTo(6, 15);
    p.setPen(pen);
    p.setBrush(rgb(0xf0b02a));
    p.drawPath(tail);
  }

  const QRectF body(3, 3, 29, 22);
  QLinearGradient yellow(0, body.top(), 0, body.bottom());
  yellow.setColorAt(0.0, rgb(0xffea6a));
  yellow.setColorAt(0.55, rgb(0xfbd034));
  yellow.setColorAt(1.0, rgb(0xf2a624));
  p.setPen(pen);
  p.setBrush(yellow);
  p.drawEllipse(body);

  if (full) {
    // Pale belly, clipped to the body so it never spills past the outline.
    p.save();
    QPainterPath inside;
    inside.addEllipse(body.adjusted(0.8, 0.8, -0.8, -0.8));
    p.setClipPath(inside);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0xfbeca8));
    p.drawEllipse(QRectF(13, 17.5, 16, 10));
    p.restore();
  }

  // A small icon gets a bigger eye, or the pupil vanishes into the outline.
  const double eyeRadius = full ? 5.2 : 6;
  p.setPen(pen);
  p.setBrush(rgb(0xffffff));
  p.drawEllipse(QPointF(25.5, 9), eyeRadius, eyeRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(rgb(0x1c1414));
  p.drawEllipse(QPointF(27.4, 9.6), eyeRadius * 0.4, eyeRadius * 0.44);
  if (full) {
    p.setBrush(rgb(0xffffff));
    p.drawEllipse(QPointF(28.1, 8.7), 0.7, 0.7);
  }

  p.setPen(pen);
  if (minimal) {
    p.setBrush(rgb(0xfb7a20));
    p.drawRoundedRect(QRectF(23, 14, 13.8, 6.5), 3, 3);
  } else {
    p.setBrush(rgb(0xf36a1e));
    p.drawRoundedRect(QRectF(22.5, 17.6, 11.5, 3.8), 1.9, 1.9);
    p.setBrush(rgb(0xfb8a24));
    p.drawRoundedRect(QRectF(23, 13.8, 13.8, 4.2), 2.1, 2.1);
  }

  QLinearGradient wingShade(0, 10, 0, 20);
  wingShade.setColorAt(0, rgb(0xffffff));
  wingShade.setColorAt(1, rgb(0xf4e8c0));
  if (minimal) {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(wingShade);
  p.drawEllipse(QPointF(9.5, 14.5), 6.5, 4.3);
}

void drawBird(QPainter& p) { drawBird(p, {1.4, BirdDetail::kFull}); }

// ---------------------------------------------------------------------------------------------
// Ground

void drawGround(QPainter& p) {
  constexpr double kStripeTop = 1;
  constexpr double kStripeBottom = 12;
  QLinearGradient sand(0, 0, 0, kFgHeight);
  sand.setColorAt(0, rgb(0xe2d996));
  sand.setColorAt(1, rgb(0xd8ca80));
  p.fillRect(QRectF(0, 0, kFgWidth, kFgHeight), sand);

  p.fillRect(QRectF(0, 0, kFgWidth, kStripeTop), rgb(0x3e5a1a));
  p.fillRect(QRectF(0, kStripeTop, kFgWidth, kStripeBottom - kStripeTop), rgb(0x9ee65a));
  p.save();
  p.setClipRect(QRectF(0, kStripeTop, kFgWidth, kStripeBottom - kStripeTop));
  p.setPen(Qt::NoPen);
  p.setBrush(rgb(0x74c02e));
  constexpr double kSlant = 9;
  constexpr double kDarkWidth = 8;
  for (double x = -kGroundPeriod; x < kFgWidth + kGroundPeriod; x += kGroundPeriod) {
    QPolygonF stripe;
    stripe << QPointF(x, kStripeTop) << QPointF(x + kDarkWidth, kStripeTop)
           << QPointF(x + kDarkWidth - kSlant, kStripeBottom) << QPointF(x - kSlant, kStripeBottom);
    p.drawPolygon(stripe);
  }
  p.restore();
  // Highlight along the top, then the darker lip and the shadow it casts on the sand.
  p.fillRect(QRectF(0, kStripeTop, kFgWidth, 1), QColor(255, 255, 255, 90));
  p.fillRect(QRectF(0, kStripeBottom, kFgWidth, 2), rgb(0x558a22));
  p.fillRect(QRectF(0, kStripeBottom + 2, kFgWidth, 3), rgb(0xcdbd6c));

  // Faint pebbles, repeating every stripe period so the strip still wraps seamlessly.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xb8, 0xa4, 0x5c, 70));
  int row = 0;
  for (double y = 28; y < kFgHeight - 4; y += 15, ++row) {
    const double shift = (row % 2) * kGroundPeriod / 2;
    for (double x = shift - kGroundPeriod; x < kFgWidth + kGroundPeriod; x += kGroundPeriod) {
      p.drawEllipse(QRectF(x, y, 3.5, 1.8));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Icon, drawn in a 256 x 256 box

void drawIcon(QPainter& p, int size) {
  const double unitsPerPixel = 256.0 / size;
  // Below 32 px there is room for the bird alone.
  const bool tiny = size < 32;
  const double border = std::max(6.0, unitsPerPixel);
  const double margin = std::max(6.0, unitsPerPixel / 2);
  const QRectF tile(margin, margin, 256 - 2 * margin, 256 - 2 * margin);
  const double radius = 48;

  QPainterPath tilePath;
  tilePath.addRoundedRect(tile, radius, radius);
  QLinearGradient sky(0, tile.top(), 0, tile.bottom());
  sky.setColorAt(0, rgb(0x46aee4));
  sky.setColorAt(1, rgb(0xb2e4f4));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawPath(tilePath);

  if (!tiny) {
    p.save();
    p.setClipPath(tilePath);
    constexpr double kGroundTop = 200;
    constexpr double kPipeTop = 96;
    constexpr double kPipeScale = 1.5;
    // The tip of a pipe rising from the ground, cut off by the tile's right edge.
    p.save();
    p.translate(192, kPipeTop);
    p.scale(kPipeScale, kPipeScale);
    drawPipe(p, (kGroundTop - kPipeTop) / kPipeScale + 2, true);
    p.restore();
    p.fillRect(QRectF(0, kGroundTop, 256, 256 - kGroundTop), rgb(0xe2d996));
    p.fillRect(QRectF(0, kGroundTop, 256, 16), rgb(0x84d244));
    p.fillRect(QRectF(0, kGroundTop + 16, 256, std::max(3.0, unitsPerPixel)), rgb(0x558a22));
    p.fillRect(QRectF(0, kGroundTop, 256, std::max(4.0, unitsPerPixel)), rgb(0x3e5a1a));
    p.restore();
  }

  const double birdScale = tiny ? 6.0 : 4.1;
  const double birdWidth = kBirdWidth * birdScale;
  const double birdHeight = kBirdHeight * birdScale;
  p.save();
  if (tiny) {
    p.translate((256 - birdWidth) / 2, (256 - birdHeight) / 2);
  } else {
    p.translate(26, 62);
  }
  p.scale(birdScale, birdScale);
  // About one device pixel of outline; a full pixel swamps the smallest birds.
  const double outline =
      size < 48 ? 0.8 * unitsPerPixel / birdScale : std::max(1.4, unitsPerPixel / birdScale);
  const BirdDetail detail = size <= 16   ? BirdDetail::kMinimal
                            : size <= 32 ? BirdDetail::kReduced
                                         : BirdDetail::kFull;
  drawBird(p, {outline, detail});
  p.restore();

  p.setPen(QPen(rgb(0x1f6f9e), border));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tilePath);
}

QImage paint(int width, int height, int scale, void (*draw)(QPainter&)) {
  QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  draw(painter);
  painter.end();
  return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> kPictures = {
      {"bg", kBgWidth, kBgHeight, drawBackground},
      {"pipeBottom", kPipeWidth, kPipeBottomHeight, drawPipeBottom},
      {"pipeUp", kPipeWidth, kPipeUpHeight, drawPipeUp},
      {"bird", kBirdWidth, kBirdHeight, drawBird},
      {"fg", kFgWidth, kFgHeight, drawGround},
  };
  return kPictures;
}

const Picture* findPicture(const char* name) {
  for (const Picture& picture : pictures()) {
    if (std::strcmp(picture.name, name) == 0) {
      return &picture;
    }
  }
  return nullptr;
}

QImage render(const Picture& picture, int scale) {
  return paint(picture.width, picture.height, scale, picture.draw);
}

QImage renderIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 256.0, size / 256.0);
  drawIcon(painter, size);
  painter.end();
  return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace skyhop::assets
