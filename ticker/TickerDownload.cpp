// Downloading the ticker file with libcurl, and the ticker thread's work up to the hand-over.
// The file is kept in memory: nothing is written to disk.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "ticker/StatusBarTicker.h"

namespace quillon {

namespace {

struct Download {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  const std::size_t bytes = size * count;
  if (download->body.size() + bytes > download->limit) {
    download->tooLarge = true;
    return 0;  // aborts the transfer
  }
  download->body.append(data, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

void PrepareTickerDownload() {
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StatusBarTicker::LoadTickerFile(std::string& out) {
  if (url.empty()) {  // nothing to ask for
    lastError = kTickerDownloadFailed;
    return false;
  }
  PrepareTickerDownload();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    lastError = kTickerDownloadFailed;
    return false;
  }

  // Always the current file: no copy from a cache on the way.
  curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  headers = headers != nullptr ? curl_slist_append(headers, "Pragma: no-cache") : nullptr;
  std::unique_ptr<curl_slist, SlistDeleter> headerList(headers);

  Download download;
  download.limit = maxFileBytes;
  const char* protocols = allowPlainHttp ? "http,https" : "https";
  CURL* h = curl.get();
  bool ok = headerList != nullptr;
  ok = ok && curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, transferTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(maxFileBytes)) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &download) == CURLE_OK;
  if (!ok || curl_easy_perform(h) != CURLE_OK) {
    lastError = kTickerDownloadFailed;
    return false;
  }

  // The text ends at the first NUL byte, as a C string read from the file would.
  const std::size_t nul = download.body.find('\0');
  if (nul != std::string::npos) download.body.resize(nul);
  out = std::move(download.body);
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
