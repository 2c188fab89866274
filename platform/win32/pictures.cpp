/*
 * Finds the program's PNG resources by name and decodes each one into premultiplied pixels.
 * Results are cached for the life of the program. pictureNamed decodes a picture's normal scale at
 * once and throws when it is missing. The "@2x" drawing is left to TwoScales, which asks
 * decodeResource for it only when needed. A missing finer drawing is not an error.
 */
#include "pictures.h"

#include <windows.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "control_sync.h"

// Debian's header-only decoder, PNG alone, from memory only: the pictures are the program's own.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace shell {

namespace {

// The resource's bytes, or null when the program carries none of that name.
const void* resourceBytes(const std::string& name, DWORD& size) {
  HMODULE module = GetModuleHandleW(nullptr);
  const std::wstring wideName = widen(name);
  HRSRC found = FindResourceW(module, wideName.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // A resource that is found but cannot be locked, or is empty, is an error. It is not treated as
  // missing.
  if (bytes == nullptr || size == 0) {
    throw std::runtime_error("cannot decode the picture " + name + ": its resource is empty");
  }
  return bytes;
}

std::unique_ptr<composition::Pixels> decodeResource(const std::string& name) {
  DWORD size = 0;
  const void* bytes = resourceBytes(name, size);
  if (bytes == nullptr) return nullptr;
  try {
    return std::make_unique<composition::Pixels>(decodePng(bytes, size));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("cannot decode the picture " + name + ": " + error.what());
  }
}

}  // namespace

composition::Pixels decodePng(const void* bytes, std::size_t size) {
  // stb_image takes the length as an int.
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("too large");
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels gives RGBA rows whatever the file's colour type. channels receives the
  // file's own count.
  stbi_uc* rgba = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size),
                                        &width, &height, &channels, 4);
  if (rgba == nullptr) throw std::runtime_error(stbi_failure_reason());
  try {
    composition::Pixels pixels = composition::premultipliedOf(rgba, width, height);
    stbi_image_free(rgba);
    return pixels;
  } catch (...) {
    stbi_image_free(rgba);
    throw;
  }
}

EmbeddedPicture::EmbeddedPicture(std::string name, composition::Pixels normal)
    : name(std::move(name)), pixels_(std::move(normal), [doubled = this->name + "@2x"] {
        std::unique_ptr<composition::Pixels> pixels = decodeResource(doubled);
        return pixels ? std::optional(std::move(*pixels)) : std::nullopt;
      }) {}

const EmbeddedPicture& pictureNamed(const std::string& name) {
  // A std::map keeps its nodes in place, so returned references stay valid as more pictures load.
  // A failed load caches nothing, so a later call tries again.
  static std::map<std::string, EmbeddedPicture, std::less<>> loaded;
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  std::unique_ptr<composition::Pixels> normal = decodeResource(name);
  if (!normal) {
    throw std::runtime_error("cannot load the picture " + name +
                             ": the program carries no resource of that name");
  }
  return loaded.try_emplace(name, name, std::move(*normal)).first->second;
}

}  // namespace shell
