// quillon-cut-references <folder>: renders the practice table and writes the nine
// reference bitmaps as <folder>/<id>.bmp (24-bit BMP). Run it on res/bitmaps whenever
// the table's art changes, and commit the result.
#include <cstdio>
#include <string>

#include "tools/table/ReferenceCuts.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: %s <output folder, e.g. res/bitmaps>\n", argv[0]);
    return 2;
  }
  int failures = 0;
  for (const auto& cut : quillon::table::CutReferences()) {
    quillon::DibImage image;
    const std::string path = std::string(argv[1]) + "/" + std::to_string(cut.id) + ".bmp";
    if (!quillon::LoadFromPixels(image, cut.pixels) || !quillon::SaveBmp(image, path)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      ++failures;
      continue;
    }
    std::printf("%s  %dx%d  %s\n", path.c_str(), cut.pixels.width, cut.pixels.height, cut.what);
  }
  return failures == 0 ? 0 : 1;
}
