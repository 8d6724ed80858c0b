// 24-bit device-independent bitmaps and the exact-match comparisons that recognition uses.
// Rows are stored bottom-up, blue-green-red, each row padded with zeros to a multiple of
// four bytes. Nothing here throws; failures are return values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DesktopPort.h"

namespace quillon {

// The 40-byte bitmap-info header, field for field.
struct BitmapInfoHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

class DibImage {
 public:
  DibImage() = default;
  ~DibImage();
  DibImage(const DibImage&) = delete;  // one owner per buffer
  DibImage& operator=(const DibImage&) = delete;
  DibImage(DibImage&& other) noexcept;
  DibImage& operator=(DibImage&& other) noexcept;

  // Bytes per row: width * 3 rounded up to a multiple of 4.
  static std::int32_t Stride(std::int32_t width) { return ((width * 24 + 31) >> 3) & ~3; }

  std::int32_t width() const { return header.width; }
  std::int32_t height() const { return header.height; }
  std::int32_t stride() const { return Stride(header.width); }
  bool empty() const { return pixels == nullptr; }

  // Start of buffer row r (row 0 is the bottom row of the picture).
  const std::uint8_t* BufferRow(std::int32_t r) const { return pixels + r * stride(); }
  std::uint8_t* BufferRow(std::int32_t r) { return pixels + r * stride(); }

  BitmapInfoHeader header;          // all zero when empty
  std::uint8_t* pixels = nullptr;   // owned, header.sizeImage bytes, or null when empty
};

// An image paired with the canvas position (top-left, client coordinates) where it must match.
struct ReferenceImage {
  DibImage image;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The canvas rectangle a reference covers; empty for an empty image.
PortRect AreaOf(const ReferenceImage& reference);

// A rectangle in a strip's buffer coordinates (rows count from the bottom), right and
// bottom exclusive.
struct CellRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// Releases the buffer; the image becomes empty (all-zero header).
void Free(DibImage& image);

// Fills the image from captured pixels (top-down rows, as the port delivers them). Takes the
// place of filling from a GDI bitmap. False, with the image empty, on absurd sizes or
// allocation failure.
bool LoadFromPixels(DibImage& image, const PixelRows& rows);
// The same for the rectangle `part` of the rows (in their coordinates); false when it does
// not lie inside them.
bool LoadFromPixels(DibImage& image, const PixelRows& rows, const PortRect& part);

// Reads a 24-bit uncompressed BMP file (bottom-up or top-down). Anything else returns
// false and leaves the image empty.
bool LoadBmp(DibImage& image, const std::uint8_t* data, std::size_t size);

// The reverse of LoadFromPixels: top-down rows without padding. False for an empty image.
bool ToPixelRows(const DibImage& image, PixelRows& rows);

// Writes the image as a 24-bit bottom-up BMP file (the form LoadBmp and the resource build
// read). SaveBmp replaces `path` only once the whole file is written. False for an empty
// image or when the file cannot be written.
bool EncodeBmp(const DibImage& image, std::vector<std::uint8_t>& out);
bool SaveBmp(const DibImage& image, const std::string& path);

// Loads a compiled-in bitmap by resource id (res/bitmaps/<id>.bmp) or by name
// (e.g. "HINTU"). An unknown id or name returns false and leaves the image as it was.
bool LoadFromResource(DibImage& image, int id);
bool LoadFromResource(DibImage& image, const char* name);

// Copies a rectangle of the window's client area (the whole client area when rect is null).
// On failure the image is not touched.
bool CaptureClientRect(DesktopPort& port, WindowId window, const PortRect* rect,
                       DibImage& image);

// Exact comparison of two whole images, row padding included. An empty reference never matches.
bool MatchWhole(const DibImage& reference, const DibImage& sample);

// Exact comparison of one cell of a strip with the sample's pixels at its origin.
bool MatchCell(const CellRect& cell, const DibImage& strip, const DibImage& sample);

// White/non-white comparison of the 10 x 13 glyph `glyph` of the digit strip with the
// sample at column x.
bool MatchWhiteGlyph(const DibImage& sample, std::int32_t x, const DibImage& strip,
                     std::int32_t glyph);

}  // namespace quillon
