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

// What QuillonDownload returns.
enum QuillonDownloadResult : int {
  kQuillonDownloadDone = 0,    // the whole body was handed to `append`
  kQuillonDownloadFailed = 1,  // nothing of the module is in use any more
  // Failed, and a thread of the library may still be at work (a name lookup that outlived
  // the time allowed): the module must stay loaded.
  kQuillonDownloadFailedBusy = 2,
};

// Fetches the URL without any cache on the way. Safe to call from any thread.
using QuillonDownloadFunction = int (*)(const QuillonDownloadRequest* request);
}

namespace quillon {
inline constexpr char kDownloadModule[] = "quillon-download";
inline constexpr char kDownloadEntry[] = "QuillonDownload";
}  // namespace quillon
