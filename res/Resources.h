// Bitmaps and other art compiled into the binaries by the build (see res/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillon {

struct ResourceBlob {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// res/bitmaps/<id>.bmp. False when there is no such resource.
bool FindBitmapResource(int id, ResourceBlob& out);
// Any other compiled-in file by its base name without extension, e.g. "HINTU" for
// res/buttons/HINTU.bmp. False when there is no such resource.
bool FindNamedResource(std::string_view name, ResourceBlob& out);

}  // namespace quillon
