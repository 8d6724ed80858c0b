// The entry point of the ticker's download module (libquillon-download.so, built from
// DownloadModule.cpp), which holds libcurl so that the library and everything it links are
// loaded when the ticker first downloads, not to show the window. Plain C types only: the
// program and the module meet through this header alone.
#pragma once

#include <cstddef>

extern "C" {

// Bumped whenever the request's layout changes; the module refuses another one.
inline constexpr unsigned kQuillonDownloadVersion = 1;

struct QuillonDownloadRequest {
  unsigned version;  // kQuillonDownloadVersion
  const char* url;
  const char* protocols;  // allowed for the address and its redirects: "https" or "http,https"
  long connectTimeoutMs;
  long transferTimeoutMs;
  unsigned long long maxBytes;  // a longer body fails the download
  // Receives the body piece by piece, on the calling thread. Returns 0 to give up.
  int (*append)(void* user, const char* data, std::size_t size);
  void* user;
};

// Fetches the URL without any cache on the way. Returns 0 when the whole body was received
// (and handed to `append`), non-zero on any failure. Safe to call from any thread.
using QuillonDownloadFunction = int (*)(const QuillonDownloadRequest* request);
}

namespace quillon {
inline constexpr char kDownloadModule[] = "quillon-download";
inline constexpr char kDownloadEntry[] = "QuillonDownload";
}  // namespace quillon
