// Any byte string handed to the BMP reader either loads a well-formed image or fails with the
// image empty; a loaded image survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "monitor/DibImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillon::DibImage image;
  if (!quillon::LoadBmp(image, data, size)) {
    if (!image.empty() || image.header.size != 0) std::abort();
    return 0;
  }
  const auto& h = image.header;
  if (h.size != 40 || h.width <= 0 || h.height <= 0 || h.planes != 1 || h.bitCount != 24 ||
      h.compression != 0 ||
      h.sizeImage != static_cast<std::uint32_t>(image.stride()) * static_cast<std::uint32_t>(h.height)) {
    std::abort();
  }
  for (std::int32_t r = 0; r < h.height; ++r) {
    for (std::int32_t i = h.width * 3; i < image.stride(); ++i) {
      if (image.BufferRow(r)[i] != 0) std::abort();  // padding must be zero
    }
  }
  std::vector<std::uint8_t> bytes;
  quillon::DibImage again;
  if (!quillon::EncodeBmp(image, bytes) || !quillon::LoadBmp(again, bytes.data(), bytes.size()) ||
      !quillon::MatchWhole(image, again)) {
    std::abort();
  }
  return 0;
}
