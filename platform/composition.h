#pragma once
// The scene's pictures composed into one frame, in plain C++ over premultiplied pixels, the same
// in every shell: each picture is scaled once when its shown size changes and the ready pixels are
// reused until it changes again (one shown larger than a window of the game's size at scale 2
// keeps no copy: each repaint scales just the part it needs); what moved (its old and new places)
// is damaged, and only the damaged rectangles are composed, in drawing order, into the shell's back
// buffer, which the shell then puts on the screen with its own blit. Whatever is damaged, the
// pixels composed are those a composition of the whole frame gives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls.h"

namespace composition {

// A rectangle of device pixels, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect intersected(const Rect& a, const Rect& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// Premultiplied 32-bit pixels, each 0xAARRGGBB as a native word (B, G, R, A in memory on x86: Qt's
// ARGB32_Premultiplied and a Windows 32-bit DIB alike), rows top to bottom, no padding.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> data;
  bool opaque = false;  // every pixel's alpha is 255
};

// Pixels owned elsewhere (a shell's back buffer): stride is in pixels.
struct Surface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

// The picture smoothly scaled to width x height, each axis on its own: bilinear where it is
// enlarged, an average of the pixels covered where it is shrunk, edges clamped, alpha kept
// premultiplied. Throws std::bad_alloc when there is no memory for it.
//
// Our own rather than a library's: the general-purpose resampler Debian has (stb_image_resize)
// works in floating point and cost eight times the instructions of this one here, which a window
// dragged to 4K pays at every size it passes.
Pixels scaled(const Pixels& source, int width, int height);
// Only a part of it (inside 0, 0, width, height), the same pixels as that part of the whole.
Pixels scaledPart(const Pixels& source, int width, int height, const Rect& part);
// The same into pixels owned elsewhere, rows stride pixels apart.
void scalePartInto(const Pixels& source, int width, int height, const Rect& part,
                   std::uint32_t* into, std::ptrdiff_t stride);

// The instructions the scaler's rows go through: the widest this processor has, unless a test
// asks for another to compare them. Every choice gives the same pixels.
enum class ScalerInstructions { Plain, Sse2, Avx2 };
// False, and nothing changed, when this processor or build has no such instructions.
bool useScalerInstructions(ScalerInstructions instructions);
ScalerInstructions scalerInstructions();

// Disjoint rectangles, in the order first damaged; adding one that overlaps keeps only the part
// not yet covered, so nothing is composed or put on the screen twice, and a part that completes a
// rectangle with one already there joins it.
class Damage {
 public:
  void add(const Rect& rect);
  // The same for a rectangle known to overlap none of those added (a region's): nothing to cut.
  void addApart(const Rect& rect) {
    if (!rect.empty()) join(rect);
  }
  void clear() { rects_.clear(); }
  bool empty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  // How many pixels the rectangles cover.
  long long area() const;

 private:
  void join(const Rect& piece);  // one that overlaps none of the rectangles

  std::vector<Rect> rects_;
};

// The area some rectangles cover, as a window system keeps a region: bands top to bottom, each
// a run of rows split into spans left to right that neither overlap nor touch, every span of a
// band as high as the band, and no band with the same spans as the one right above it.
// Into `bands`, whatever it held; it keeps its capacity from one call to the next.
void inBands(const std::vector<Rect>& rects, std::vector<Rect>& bands);

// The device pixels a logical rectangle covers at a scale, each edge rounded on its own so that
// neighbours meet without a gap or an overlap. Positions far outside any screen are held at a
// distance; a negative or NaN extent covers nothing.
Rect deviceRect(float x, float y, float width, float height, double scale);

// Every TImage of a form, in drawing order, with the pixels it shows at the current scale.
class PictureLayers {
 public:
  // A picture by name, drawn for a scale (a shell may keep a finer drawing for scales above 1).
  // Throws when the program carries no picture of that name.
  using Source = std::function<const Pixels&(const std::string& name, double scale)>;

  // How a picture is brought to its shown size; a test may hand one that runs out of memory.
  using Scaler = Pixels (*)(const Pixels& source, int width, int height);

  PictureLayers(const TContainer& form, Source source, Scaler scaler = scaled);

  // Which images there are, and their parents, are read when the layers are made. Takes the
  // model as it is now at this scale (device pixels per logical unit): damages the old and the
  // new place of every picture that moved, changed its size or its picture, but for what an
  // opaque picture drawn over it covers, and, after a composition that ran out of memory, the
  // whole area again.
  void sync(double scale, const Rect& area, Damage& damage);

  // Composes the damaged rectangles of the frame: the background colour, then every picture
  // over it in drawing order. What the surface held there before does not count. The surface
  // holds the whole area passed to sync(). A picture there is no memory to scale is left out this
  // time; the next sync() damages everything.
  void compose(const Surface& surface, const Damage& damage, std::uint32_t background) {
    composeAt(surface, 0, 0, damage, background);
  }
  // The same into a surface that holds only part of the area, its first pixel at (left, top).
  void composeAt(const Surface& surface, int left, int top, const Damage& damage,
                 std::uint32_t background);

  // Where an image shows now, in device pixels (its rectangle, clipped to its parents').
  Rect shownRect(const TImage& image) const;
  // Where its picture stands now, in device pixels, seen or not.
  Rect placedRect(const TImage& image) const;

  // The pixel size of the ready copies kept, for measuring.
  std::size_t readyBytes() const;

 private:
  struct Layer {
    const TImage* image = nullptr;
    std::vector<const TControl*> parents;  // innermost first; the form's children have none
    std::string bitmap;
    TImageWrapMode mode = TImageWrapMode::Stretch;
    const Pixels* source = nullptr;
    Rect rect;  // where the picture's pixels go
    Rect clip;  // its parents' area
    Pixels ready;
    // The shown pixels' rows as runs of opaque and of partly transparent pixels (fully
    // transparent ones are left out): opaque runs are copied, only the others blended. Rows
    // next to each other with the same runs share them as a band (a pipe's body is one band).
    struct Run {
      int begin;
      int end;
      bool opaque;
    };
    struct Band {
      int top;  // rows of the picture
      int bottom;
      std::size_t firstRun;
      std::size_t endRun;
      bool uniform;   // every row the same pixels (a picture stretched from identical rows)
      int coverLeft;  // its widest opaque run, which hides whatever is beneath it
      int coverRight;
    };
    std::vector<Run> runs;
    std::vector<Band> bands;  // top to bottom, every row in one; none for an opaque picture
  };

  void collect(const TContainer& container);
  Rect placeOf(const Layer& layer, const Rect& bounds) const;
  const Pixels* readyFor(Layer& layer);
  static void forget(Layer& layer);
  static bool drawnInParts(const Layer& layer);
  static void findRuns(Layer& layer, const Pixels& pixels);
  // The rows of a ready picture where it shows in a part, into the part's first pixel.
  static void composeRows(const Layer& layer, const Pixels& pixels, const Rect& shown,
                          std::uint32_t* to, std::ptrdiff_t stride);
  // The same for an opaque picture, but for what the opaque runs of `over` (a picture drawn
  // later, shown at `overShown`) will hide.
  static void composeRowsUnder(const Layer& layer, const Pixels& pixels, const Rect& shown,
                               const Layer& over, const Rect& overShown, std::uint32_t* to,
                               std::ptrdiff_t stride);

  std::vector<Layer> layers_;
  // Kept from one sync to the next so that a tick allocates nothing.
  std::vector<std::pair<std::size_t, Rect>> changed_;
  std::vector<Rect> pieces_;
  std::vector<Rect> next_;
  Source source_;
  Scaler scaler_;
  double scale_ = 0;
  Rect area_;
  bool incomplete_ = false;
};

}  // namespace composition
