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
#include "geometry.h"

namespace composition {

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
Pixels scaledPart(const Pixels& source, int width, int height, const geometry::Rect& part);
// The same into pixels owned elsewhere, rows stride pixels apart.
void scalePartInto(const Pixels& source, int width, int height, const geometry::Rect& part,
                   std::uint32_t* into, std::ptrdiff_t stride);

// Straight (not premultiplied) RGBA bytes, as a PNG decoder or a browser's ImageData holds them,
// as premultiplied pixels, each channel rounded to the nearest; and back, each rounded to the
// nearest again, so that premultiplying what comes back gives the same pixels.
Pixels premultipliedOf(const std::uint8_t* rgba, int width, int height);
void straightInto(const Pixels& pixels, std::uint8_t* rgba);

// The instructions the scaler's rows go through: the widest this processor has, unless a test
// asks for another to compare them. Every choice gives the same pixels.
enum class ScalerInstructions { Plain, Sse2, Avx2 };
// False, and nothing changed, when this processor or build has no such instructions.
bool useScalerInstructions(ScalerInstructions instructions);
ScalerInstructions scalerInstructions();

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
  void sync(double scale, const geometry::Rect& area, geometry::Damage& damage);

  // Composes the damaged rectangles of the frame: the background colour, then every picture
  // over it in drawing order. What the surface held there before does not count. The surface
  // holds the whole area passed to sync(). A picture there is no memory to scale is left out this
  // time; the next sync() damages everything.
  void compose(const Surface& surface, const geometry::Damage& damage, std::uint32_t background) {
    composeAt(surface, 0, 0, damage, background);
  }
  // The same into a surface that holds only part of the area, its first pixel at (left, top).
  void composeAt(const Surface& surface, int left, int top, const geometry::Damage& damage,
                 std::uint32_t background);

  // Where an image shows now, in device pixels (its rectangle, clipped to its parents').
  geometry::Rect shownRect(const TImage& image) const;
  // Where its picture stands now, in device pixels, seen or not.
  geometry::Rect placedRect(const TImage& image) const;

  // The pixel size of the ready copies kept, for measuring.
  std::size_t readyBytes() const;

 private:
  struct Target;
  struct Layer {
    const TImage* image = nullptr;
    std::vector<const TControl*> parents;  // innermost first; the form's children have none
    std::string bitmap;
    TImageWrapMode mode = TImageWrapMode::Stretch;
    const Pixels* source = nullptr;
    geometry::Rect rect;  // where the picture's pixels go
    geometry::Rect clip;  // its parents' area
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
  geometry::Rect placeOf(const Layer& layer, const geometry::Rect& bounds) const;
  // Takes a layer's new place at a scale; what moved goes into changed_.
  void place(std::size_t index, double scale, const geometry::Rect& area);
  // Damages what changed, but for what an opaque picture drawn over it covers.
  void damageChanged(geometry::Damage& damage);
  // The topmost opaque picture that covers all of a part, or layers_.size() where none does.
  std::size_t firstShown(const geometry::Rect& part) const;
  void fillBackground(const geometry::Rect& part, const Target& target, std::uint32_t background);
  // The topmost picture shown in a part above `first`, when it lets something through: its index
  // and where it shows; layers_.size() where that picture is opaque or none shows.
  std::size_t topLettingThrough(std::size_t first, const geometry::Rect& part,
                                geometry::Rect& shown);
  // A picture too large to keep a scaled copy of: the part of it that shows, scaled now.
  void composeScaledPart(Layer& layer, const geometry::Rect& shown, const Target& target);
  const Pixels* readyFor(Layer& layer);
  static void forget(Layer& layer);
  static bool drawnInParts(const Layer& layer);
  static void findRuns(Layer& layer, const Pixels& pixels);
  // The rows of a ready picture where it shows in a part, into the part's first pixel.
  static void composeRows(const Layer& layer, const Pixels& pixels, const geometry::Rect& shown,
                          std::uint32_t* to, std::ptrdiff_t stride);
  // The same for an opaque picture, but for what the opaque runs of `above` (a picture drawn
  // later, shown at `aboveShown`) will hide.
  static void composeRowsUnder(const Layer& layer, const Pixels& pixels,
                               const geometry::Rect& shown, const Layer& above,
                               const geometry::Rect& aboveShown, std::uint32_t* to,
                               std::ptrdiff_t stride);

  std::vector<Layer> layers_;
  // Kept from one sync to the next so that a tick allocates nothing.
  std::vector<std::pair<std::size_t, geometry::Rect>> changed_;
  std::vector<geometry::Rect> pieces_;
  std::vector<geometry::Rect> next_;
  Source source_;
  Scaler scaler_;
  double scale_ = 0;
  geometry::Rect area_;
  bool incomplete_ = false;
};

}  // namespace composition
