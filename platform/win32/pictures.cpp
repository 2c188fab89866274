#include "pictures.h"

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "control_sync.h"

namespace shell {

namespace {

void require(HRESULT result, const std::string& what) {
  if (FAILED(result)) throw std::runtime_error(what + " (" + resultText(result) + ")");
}

// COM is per thread; the window and everything it draws live on the one UI thread.
void startCom() {
  static const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE and RPC_E_CHANGED_MODE: someone started it already, which serves as well.
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
    require(started, "COM could not be started");
  }
}

// Decodes the resource, or gives null when the program carries none of that name.
ComPtr<IWICBitmap> decodeResource(const std::string& name) {
  HMODULE module = GetModuleHandleW(nullptr);
  const std::wstring wideName = widen(name);
  HRSRC found = FindResourceW(module, wideName.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  const std::string what = "cannot decode the picture " + name;
  if (bytes == nullptr || size == 0) throw std::runtime_error(what + ": its resource is empty");

  IWICImagingFactory& wic = imagingFactory();
  ComPtr<IWICStream> stream;
  require(wic.CreateStream(&stream), what);
  require(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size), what);
  ComPtr<IWICBitmapDecoder> decoder;
  require(
      wic.CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
      what);
  ComPtr<IWICBitmapFrameDecode> frame;
  require(decoder->GetFrame(0, &frame), what);
  // Direct2D draws premultiplied BGRA; converting once here keeps every repaint a plain draw.
  ComPtr<IWICFormatConverter> converter;
  require(wic.CreateFormatConverter(&converter), what);
  require(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          what);
  ComPtr<IWICBitmap> bitmap;
  require(wic.CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap), what);
  UINT width = 0, height = 0;
  require(bitmap->GetSize(&width, &height), what);
  if (width == 0 || height == 0) throw std::runtime_error(what + ": it has no pixels");
  return bitmap;
}

}  // namespace

std::string resultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

ID2D1Factory& drawingFactory() {
  static ComPtr<ID2D1Factory> factory;
  if (!factory) {
    require(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, factory.GetAddressOf()),
            "Direct2D could not be started");
  }
  return *factory.Get();
}

IWICImagingFactory& imagingFactory() {
  static ComPtr<IWICImagingFactory> factory;
  if (!factory) {
    startCom();
    require(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(&factory)),
            "the Windows Imaging Component could not be started");
  }
  return *factory.Get();
}

EmbeddedPicture::EmbeddedPicture(std::string name, ComPtr<IWICBitmap> normal)
    : name(std::move(name)), normal_(std::move(normal)) {}

IWICBitmapSource& EmbeddedPicture::forScale(double scale) const {
  if (scale <= 1.0) return *normal_.Get();
  if (!doubledLooked_) {
    doubledLooked_ = true;
    doubled_ = decodeResource(name + "@2x");
  }
  return doubled_ ? *doubled_.Get() : *normal_.Get();
}

const EmbeddedPicture& pictureNamed(const std::string& name) {
  // Never destroyed: COM may be gone by the time static destructors run.
  static auto& loaded = *new std::map<std::string, EmbeddedPicture, std::less<>>;
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  ComPtr<IWICBitmap> normal = decodeResource(name);
  if (!normal) {
    throw std::runtime_error("cannot load the picture " + name +
                             ": the program carries no resource of that name");
  }
  return loaded.try_emplace(name, name, std::move(normal)).first->second;
}

}  // namespace shell
