// For the start-up benchmarks: the moment of a window's first paint, as nanoseconds of the
// steady clock (the same clock for every process of the machine), written into the file that
// QUILLON_FIRST_PAINT_FILE names. Nothing happens when the variable is not set.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quillon {

inline void NoteFirstPaint() {
  const char* path = std::getenv("QUILLON_FIRST_PAINT_FILE");
  if (path == nullptr) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(
        f, "%lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fclose(f);
  }
}

}  // namespace quillon
