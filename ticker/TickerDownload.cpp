// The ticker thread's work up to the hand-over: the download (through the download module,
// loaded at the first download) and the parse. The file is kept in memory: nothing is written
// to disk.
#include <malloc.h>

#include <string>

#include "platform/modules/PrivateModule.h"
#include "ticker/DownloadModule.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {

namespace {

// Called back from inside libcurl: nothing may be thrown through it.
int Append(void* user, const char* data, std::size_t size) noexcept {
  try {
    static_cast<std::string*>(user)->append(data, size);
    return 1;
  } catch (...) {
    return 0;  // out of memory: the download fails
  }
}

}  // namespace

bool StatusBarTicker::LoadTickerFile(std::string& out) {
  if (url.empty()) {  // nothing to ask for
    lastError = kTickerDownloadFailed;
    return false;
  }
  // The module, and libcurl with everything it links, is loaded for this download and
  // unloaded after it. Without it (missing, broken) the download fails as a refused one
  // would; the loader has said why on standard error.
  LoadedModule module = LoadPrivateModule(kDownloadModule, kDownloadEntry);
  const auto download = reinterpret_cast<QuillonDownloadFunction>(module.entry());
  std::string body;
  QuillonDownloadRequest request{};
  request.version = kQuillonDownloadVersion;
  request.url = url.c_str();
  request.protocols = allowPlainHttp ? "http,https" : "https";
  request.connectTimeoutMs = connectTimeoutMs;
  request.transferTimeoutMs = transferTimeoutMs;
  request.maxBytes = maxFileBytes;
  request.append = &Append;
  request.user = &body;
  const int result = download != nullptr ? download(&request) : kQuillonDownloadFailed;
  if (result == kQuillonDownloadFailedBusy) module.Keep();  // its code is still running
  module = LoadedModule();
  // What the libraries' set-up and the transfer allocated and gave back stays in this
  // thread's heap otherwise, resident for the rest of the run.
  malloc_trim(0);
  if (result != kQuillonDownloadDone) {
    lastError = kTickerDownloadFailed;
    return false;
  }

  // The text ends at the first NUL byte, as a C string read from the file would.
  const std::size_t nul = body.find('\0');
  if (nul != std::string::npos) body.resize(nul);
  out = std::move(body);
  return true;
}

int RunTickerThread(StatusBarTicker* ticker, const TickerHandOver& handOver) {
  if (ticker == nullptr) return 1;
  std::string text;
  if (!ticker->LoadTickerFile(text)) return 1;
  std::vector<TickerRecord> records;
  StatusBarTicker::ParseTickerFile(text, records);
  if (records.empty()) {
    ticker->lastError = kTickerFileEmpty;
    return 1;
  }
  if (handOver) handOver(std::move(records));
  return 0;
}

}  // namespace quillon
