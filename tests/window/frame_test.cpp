// What the Qt window shows of the pictures against the frame every shell must show
// (reference_frame.h): the same pixels, the labels and the button aside.

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <cstdint>
#include <cstdlib>

#include "reference_frame.h"
#include "shown_window.h"

namespace {

class Frame : public skyhop::test::ShownWindow<> {};

TEST_F(Frame, ShowsThePicturesAsEveryShellComposesThem) {
  const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::uint32_t background = window.palette().color(QPalette::Window).rgb() | 0xff000000u;
  const composition::Pixels frame =
      skyhop::test::referenceFrame(form, SKYHOP_PICTURES_DIR, 1, background);
  ASSERT_EQ(shown.width(), frame.width);
  ASSERT_EQ(shown.height(), frame.height);
  // Text aside: what the labels and the button cover is theirs.
  const auto isText = [this](int x, int y) {
    for (const TControl* control :
         {static_cast<TControl*>(form.Button1), static_cast<TControl*>(form.Label1),
          static_cast<TControl*>(form.Label2)}) {
      if (skyhop::test::expectedGeometry(*control).contains(x, y)) return true;
    }
    return false;
  };
  int off = 0;
  int most = 0;
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y));
    for (int x = 0; x < frame.width; ++x) {
      if (isText(x, y)) continue;
      const std::uint32_t want = frame.data[static_cast<std::size_t>(y) * frame.width + x];
      for (int shift = 0; shift < 24; shift += 8) {
        const int levels = std::abs(static_cast<int>((row[x] >> shift) & 0xff) -
                                    static_cast<int>((want >> shift) & 0xff));
        most = std::max(most, levels);
        if (levels > 0) ++off;
      }
    }
  }
  EXPECT_EQ(off, 0) << off << " channels differ, the most by " << most << " levels";
}

}  // namespace
