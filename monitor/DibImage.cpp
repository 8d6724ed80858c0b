#include "monitor/DibImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "res/Resources.h"

namespace quillon {

namespace {

// Nothing this program handles comes near these; anything larger is a corrupt or hostile
// header and is refused before any allocation.
constexpr std::int32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxImageBytes = 64u * 1024u * 1024u;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

bool SaneSize(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<std::uint64_t>(DibImage::Stride(static_cast<std::int32_t>(width))) *
             static_cast<std::uint64_t>(height) <=
         kMaxImageBytes;
}

// Frees the image, then gives it a zeroed buffer and the standard header for width x height.
// False (image empty) when the size is absurd or memory is short.
bool Allocate(DibImage& image, std::int32_t width, std::int32_t height) {
  Free(image);
  if (!SaneSize(width, height)) return false;
  const std::uint32_t bytes =
      static_cast<std::uint32_t>(DibImage::Stride(width)) * static_cast<std::uint32_t>(height);
  auto* buffer = new (std::nothrow) std::uint8_t[bytes]();
  if (buffer == nullptr) return false;
  image.pixels = buffer;
  image.header.size = kInfoHeaderSize;
  image.header.width = width;
  image.header.height = height;
  image.header.planes = 1;
  image.header.bitCount = 24;
  image.header.compression = 0;
  image.header.sizeImage = bytes;
  return true;
}

std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Write16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Write32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool IsWhite(const std::uint8_t* px) { return px[0] == 255 && px[1] == 255 && px[2] == 255; }

}  // namespace

DibImage::~DibImage() { Free(*this); }

DibImage::DibImage(DibImage&& other) noexcept : header(other.header), pixels(other.pixels) {
  other.header = BitmapInfoHeader{};
  other.pixels = nullptr;
}

DibImage& DibImage::operator=(DibImage&& other) noexcept {
  if (this != &other) {
    Free(*this);
    header = other.header;
    pixels = other.pixels;
    other.header = BitmapInfoHeader{};
    other.pixels = nullptr;
  }
  return *this;
}

void Free(DibImage& image) {
  delete[] image.pixels;
  image.pixels = nullptr;
  image.header = BitmapInfoHeader{};
}

bool LoadFromPixels(DibImage& image, const PixelRows& rows) {
  return LoadFromPixels(image, rows, PortRect{0, 0, rows.width, rows.height});
}

bool LoadFromPixels(DibImage& image, const PixelRows& rows, const PortRect& part) {
  Free(image);
  if (!SaneSize(rows.width, rows.height) || !SaneSize(part.width(), part.height())) return false;
  const std::size_t rowsBytes = static_cast<std::size_t>(rows.width) * 3;
  if (rows.bgr.size() != rowsBytes * static_cast<std::size_t>(rows.height)) return false;
  if (part.left < 0 || part.top < 0 || part.right > rows.width || part.bottom > rows.height) {
    return false;
  }
  if (!Allocate(image, part.width(), part.height())) return false;
  const std::size_t partBytes = static_cast<std::size_t>(part.width()) * 3;
  const std::uint8_t* first = rows.bgr.data() + static_cast<std::size_t>(part.left) * 3;
  for (std::int32_t y = 0; y < part.height(); ++y) {
    std::memcpy(image.BufferRow(part.height() - 1 - y),
                first + static_cast<std::size_t>(part.top + y) * rowsBytes, partBytes);
  }
  return true;
}

PortRect AreaOf(const ReferenceImage& reference) {
  if (reference.image.empty()) return {};
  return PortRect{reference.x, reference.y, reference.x + reference.image.width(),
                  reference.y + std::abs(reference.image.height())};
}

bool ToPixelRows(const DibImage& image, PixelRows& rows) {
  if (image.empty()) return false;
  const std::int32_t h = image.height();
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3;
  rows.width = image.width();
  rows.height = h;
  rows.bgr.resize(rowBytes * static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y) {
    std::memcpy(rows.bgr.data() + y * rowBytes, image.BufferRow(h - 1 - y), rowBytes);
  }
  return true;
}

bool LoadBmp(DibImage& image, const std::uint8_t* data, std::size_t size) {
  Free(image);
  if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize ||
      size > kMaxImageBytes + 4096) {
    return false;
  }
  if (data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t declaredFileSize = Read32(data + 2);
  const std::uint32_t pixelOffset = Read32(data + 10);

  const std::uint8_t* info = data + kFileHeaderSize;
  const std::uint32_t infoSize = Read32(info);
  // BITMAPINFOHEADER and its V2..V5 extensions share the first 40 bytes; the old 12-byte core
  // header and anything unknown are refused.
  if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
    return false;
  }
  const std::int32_t width = static_cast<std::int32_t>(Read32(info + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(Read32(info + 8));
  const std::uint16_t planes = Read16(info + 12);
  const std::uint16_t bitCount = Read16(info + 14);
  const std::uint32_t compression = Read32(info + 16);
  const std::uint32_t sizeImage = Read32(info + 20);
  if (planes != 1 || bitCount != 24 || compression != 0) return false;
  if (rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const std::int32_t height = topDown ? -rawHeight : rawHeight;
  if (!SaneSize(width, height)) return false;

  const std::uint64_t stride = static_cast<std::uint64_t>(DibImage::Stride(width));
  const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height);
  if (sizeImage != 0 && sizeImage < pixelBytes) return false;
  if (pixelOffset < kFileHeaderSize + infoSize) return false;
  if (static_cast<std::uint64_t>(pixelOffset) + pixelBytes > size) return false;  // truncated
  if (declaredFileSize != 0 && declaredFileSize > size) return false;              // truncated

  if (!Allocate(image, width, height)) return false;
  const std::uint8_t* src = data + pixelOffset;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (std::int32_t r = 0; r < height; ++r) {
    // Stored row r is the picture's row r from the top for a top-down file, from the bottom
    // otherwise. Only the pixel bytes are copied: our padding is always zero.
    const std::int32_t bufferRow = topDown ? height - 1 - r : r;
    std::memcpy(image.BufferRow(bufferRow), src + static_cast<std::size_t>(r) * stride, rowBytes);
  }
  return true;
}

bool EncodeBmp(const DibImage& image, std::vector<std::uint8_t>& out) {
  if (image.empty() || !SaneSize(image.width(), image.height())) return false;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(image.stride()) *
                                   static_cast<std::uint32_t>(image.height());
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  out.assign(offset + pixelBytes, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  Write32(p + 2, offset + pixelBytes);
  Write32(p + 10, offset);
  std::uint8_t* info = p + kFileHeaderSize;
  Write32(info, kInfoHeaderSize);
  Write32(info + 4, static_cast<std::uint32_t>(image.width()));
  Write32(info + 8, static_cast<std::uint32_t>(image.height()));
  Write16(info + 12, 1);
  Write16(info + 14, 24);
  Write32(info + 20, pixelBytes);
  // Rows are written bottom-up with the padding zeroed, whatever the buffer holds there.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3;
  for (std::int32_t r = 0; r < image.height(); ++r) {
    std::memcpy(p + offset + static_cast<std::size_t>(r) * image.stride(), image.BufferRow(r),
                rowBytes);
  }
  return true;
}

bool SaveBmp(const DibImage& image, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeBmp(image, bytes)) return false;
  // Write beside the target and rename over it, so a failed write never leaves a half file.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

namespace {

bool LoadFromBlob(DibImage& image, const ResourceBlob& blob) {
  // Decode into a scratch image first: a resource that does not decode leaves the target as
  // it was, like one that is missing.
  DibImage loaded;
  if (!LoadBmp(loaded, blob.data, blob.size)) return false;
  image = std::move(loaded);
  return true;
}

}  // namespace

bool LoadFromResource(DibImage& image, int id) {
  ResourceBlob blob;
  if (!FindBitmapResource(id, blob)) return false;
  return LoadFromBlob(image, blob);
}

bool LoadFromResource(DibImage& image, const char* name) {
  ResourceBlob blob;
  if (name == nullptr || !FindNamedResource(name, blob)) return false;
  return LoadFromBlob(image, blob);
}

bool CaptureClientRect(DesktopPort& port, WindowId window, const PortRect* rect,
                       DibImage& image) {
  PortRect area;
  if (rect != nullptr) {
    area = *rect;
  } else if (!port.ClientRect(window, area)) {
    return false;
  }
  if (area.width() <= 0 || area.height() <= 0) return false;
  PixelRows rows;
  if (!port.Capture(window, area, rows)) return false;
  if (rows.width != area.width() || rows.height != area.height()) return false;
  return LoadFromPixels(image, rows);
}

bool MatchWhole(const DibImage& reference, const DibImage& sample) {
  if (reference.empty() || sample.empty()) return false;
  if (sample.width() != reference.width() || sample.height() != reference.height()) return false;
  return std::memcmp(reference.pixels, sample.pixels, reference.header.sizeImage) == 0;
}

bool MatchCell(const CellRect& cell, const DibImage& strip, const DibImage& sample) {
  if (cell.top >= cell.bottom) return true;
  // The recognisers always pass cells inside the strip and samples at least as large as the
  // cell; anything else is refused rather than read out of bounds.
  const std::int32_t cellWidth = cell.right - cell.left;
  const std::int32_t cellHeight = cell.bottom - cell.top;
  if (strip.empty() || sample.empty() || cell.left < 0 || cell.top < 0 || cellWidth < 0 ||
      cell.right > strip.width() || cell.bottom > strip.height() ||
      sample.width() < cellWidth || sample.height() < cellHeight) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(cellWidth) * 3;
  for (std::int32_t i = 0; i < cellHeight; ++i) {
    const std::uint8_t* a = strip.BufferRow(cell.top + i) + cell.left * 3;
    const std::uint8_t* b = sample.BufferRow(i);
    if (std::memcmp(a, b, bytes) != 0) return false;
  }
  return true;
}

bool MatchWhiteGlyph(const DibImage& sample, std::int32_t x, const DibImage& strip,
                     std::int32_t glyph) {
  constexpr std::int32_t kGlyphWidth = 10;
  constexpr std::int32_t kGlyphRows = 13;
  if (strip.empty() || sample.empty() || glyph < 0 || x < 0 ||
      strip.width() < (glyph + 1) * kGlyphWidth || strip.height() < kGlyphRows ||
      sample.height() < kGlyphRows || sample.width() < x + kGlyphWidth) {
    return false;
  }
  for (std::int32_t r = 0; r < kGlyphRows; ++r) {
    const std::uint8_t* s = strip.BufferRow(r) + glyph * kGlyphWidth * 3;
    const std::uint8_t* t = sample.BufferRow(r) + x * 3;
    for (std::int32_t k = 0; k < kGlyphWidth; ++k) {
      if (IsWhite(s + 3 * k) != IsWhite(t + 3 * k)) return false;
    }
  }
  return true;
}

}  // namespace quillon
