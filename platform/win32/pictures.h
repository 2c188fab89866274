#pragma once
// Win32: the embedded pictures, decoded with WIC from the program's resources, and the Direct2D
// and WIC services that draw and decode them.

#include <d2d1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

namespace shell {

using Microsoft::WRL::ComPtr;

// Windows' drawing and picture decoding services, started on first use and kept for the
// program's life. Each throws std::runtime_error saying what failed when its service cannot start
// (COM refused, Direct2D or WIC missing, out of memory).
ID2D1Factory& drawingFactory();
IWICImagingFactory& imagingFactory();

// A picture the program carries as a PNG in an RCDATA resource of its own name ("bird", and
// "bird@2x" twice as fine), decoded by WIC into premultiplied pixels, ready for Direct2D. The
// finer one is decoded only when a screen above scale 1 first asks for it (most never do).
class EmbeddedPicture {
 public:
  EmbeddedPicture(std::string name, ComPtr<IWICBitmap> normal);

  // The drawing best suited to a scale (DPI / 96): the finer one above 1, when there is one.
  IWICBitmapSource& forScale(double scale) const;

  const std::string name;

 private:
  ComPtr<IWICBitmap> normal_;
  mutable ComPtr<IWICBitmap> doubled_;
  mutable bool doubledLooked_ = false;
};

// The embedded picture of that name. Throws std::runtime_error naming the resource when it is
// missing or cannot be decoded.
const EmbeddedPicture& pictureNamed(const std::string& name);

// "0x887A0005": how Windows' result codes are written in messages.
std::string resultText(HRESULT result);

}  // namespace shell
