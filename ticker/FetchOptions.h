// The command line of quillon-fetch, the ticker's download program: one reading of it for the
// libcurl build (Fetch.cpp) and the WinHTTP one (FetchWinHttp.cpp).
#pragma once

#include <string>
#include <vector>

namespace quillon {

inline constexpr char kFetchUsage[] =
    "Usage: quillon-fetch [OPTION]... [--] URL\n"
    "Fetch URL for the Quillon assistant's news ticker and write the body to standard output.\n"
    "The assistant runs this program itself; it is not meant to be run by hand.\n"
    "\n"
    "  --protocols=LIST        protocols allowed for URL and its redirects (default https)\n"
    "  --connect-timeout-ms=N  give up connecting after N milliseconds (default 10000)\n"
    "  --timeout-ms=N          give up the whole transfer after N milliseconds (default 30000)\n"
    "  --max-bytes=N           fail if the body is longer than N bytes (default 1048576)\n"
    "  --parent=PID            end at once if process PID is not (or no longer) the parent\n"
    "  -h, --help              display this help and exit\n"
    "  -V, --version           output version information and exit\n"
    "\n"
    "Exit status: 0 when the whole body was written, 1 when the download failed, 2 for a\n"
    "usage error.\n";

struct FetchOptions {
  std::string protocols = "https";
  long connectTimeoutMs = 10000;
  long transferTimeoutMs = 30000;
  unsigned long long maxBytes = 1 << 20;
  long long parent = 0;  // 0: none named
  bool hasUrl = false;
  std::string url;
};

// Reads the arguments after the program's name into `o`. Returns an empty string, or what is
// wrong with the command line.
std::string ParseFetchOptions(const std::vector<std::string>& args, FetchOptions& o);

}  // namespace quillon
