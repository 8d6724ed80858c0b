#include "cli/calibrate/Pictures.h"

#ifndef _WIN32
#include <png.h>
#endif

#include <cstdio>
#include <vector>

#include "monitor/CanvasLayout.h"
#include "monitor/DibImage.h"

namespace quillon::calibrate {

namespace {

constexpr int kCornerWidth = 28;  // the rank and suit marks of a card
constexpr int kCornerHeight = 20;
constexpr int kGap = 4;
constexpr std::uint8_t kBackground = 40;

const std::uint8_t* At(const PixelRows& p, int x, int y) {
  return &p.bgr[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

}  // namespace

PixelRows CardCorners(const PixelRows& cardBand, const std::array<bool, 5>& newCard) {
  PixelRows out;
  out.width = 5 * kCornerWidth + 6 * kGap;
  out.height = kCornerHeight + 2 * kGap;
  out.bgr.assign(static_cast<std::size_t>(out.width) * out.height * 3, kBackground);
  const PortRect& band = layout::kCardBand;
  for (int p = 0; p < 5; ++p) {
    const int sx0 = layout::kCardX[p] + 2 - band.left;
    const int sy0 = layout::RankArea(layout::kCardX[p]).top - band.top;
    const int dx0 = kGap + p * (kCornerWidth + kGap);
    for (int y = 0; y < kCornerHeight; ++y) {
      for (int x = 0; x < kCornerWidth; ++x) {
        const int sx = sx0 + x, sy = sy0 + y;
        if (sx < 0 || sy < 0 || sx >= cardBand.width || sy >= cardBand.height) continue;
        const std::uint8_t* s = At(cardBand, sx, sy);
        std::uint8_t* d = &out.bgr[(static_cast<std::size_t>(kGap + y) * out.width + dx0 + x) * 3];
        for (int c = 0; c < 3; ++c) {
          // Known cards are shown faded, so the new ones stand out.
          d[c] = newCard[p] ? s[c] : static_cast<std::uint8_t>((s[c] + 2 * kBackground) / 3);
        }
      }
    }
  }
  return out;
}

#ifdef _WIN32

namespace {

PixelRows Enlarged(const PixelRows& picture, int scale) {
  PixelRows out;
  out.width = picture.width * scale;
  out.height = picture.height * scale;
  out.bgr.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* s = At(picture, x / scale, y / scale);
      std::uint8_t* d = &out.bgr[(static_cast<std::size_t>(y) * out.width + x) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

}  // namespace

bool WritePicture(const PixelRows& picture, int scale, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0 || scale < 1) return false;
  DibImage image;
  return LoadFromPixels(image, Enlarged(picture, scale)) && SaveBmp(image, path);
}

#else

bool WritePicture(const PixelRows& picture, int scale, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0 || scale < 1) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    const int w = picture.width * scale, h = picture.height * scale;
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* s = At(picture, x / scale, y / scale);
        row[x * 3] = s[2];
        row[x * 3 + 1] = s[1];
        row[x * 3 + 2] = s[0];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

#endif

std::string TerminalPicture(const PixelRows& picture, int columns) {
  std::string out;
  // Full size when it fits the terminal; else each pixel is the mean of a 2 x 2 block.
  const int scale = picture.width <= columns ? 1 : 2;
  auto mean = [&picture, scale](int x, int y, int c) {
    int sum = 0, n = 0;
    for (int j = scale * y; j < scale * y + scale && j < picture.height; ++j) {
      for (int i = scale * x; i < scale * x + scale && i < picture.width; ++i) {
        sum += At(picture, i, j)[c];
        ++n;
      }
    }
    return n > 0 ? sum / n : 0;
  };
  const int w = (picture.width + scale - 1) / scale, h = (picture.height + scale - 1) / scale;
  char cell[128];
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; ++x) {
      const int lower = y + 1 < h ? y + 1 : y;
      std::snprintf(cell, sizeof cell, "\x1b[38;2;%d;%d;%dm\x1b[48;2;%d;%d;%dm\xe2\x96\x80",
                    mean(x, y, 2), mean(x, y, 1), mean(x, y, 0), mean(x, lower, 2),
                    mean(x, lower, 1), mean(x, lower, 0));
      out += cell;
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace quillon::calibrate
