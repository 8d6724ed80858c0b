// The practice table's art (sim/art, drawn by tools/make_table_art.py), compiled in.
// Masks are ink coverage 0..255; pictures are RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::table {

struct EmbeddedArt {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedArt kEmbeddedArt[];
extern const int kEmbeddedArtCount;

struct ArtImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 for a mask, 4 for an RGBA picture
  std::vector<std::uint8_t> data;
  bool empty() const { return data.empty(); }
  const std::uint8_t* At(int x, int y) const {
    return data.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
};

// Parses a binary PGM (P5, maxval 255) or a PAM (P7, RGB_ALPHA, maxval 255). False, with
// `out` untouched, on anything else.
bool ParseArt(const std::uint8_t* data, std::size_t size, ArtImage& out);

// The art by name ("font_big", "card_back", ...). An unknown name gives an empty image, which
// draws nothing.
const ArtImage& Art(std::string_view name);

// Draws from now on with the files of `folder` (named like sim/art's: <name>.pgm or
// <name>.pam) in place of the built-in art, file by file; a name without a file keeps the
// built-in picture. False, changing nothing, when a file is malformed or differs from the
// built-in one in format or size; `error` then names the file and says why.
bool UseArtFolder(const std::string& folder, std::string& error);
// Back to the built-in art.
void UseBuiltInArt();

}  // namespace quillon::table
