// The ticker's download with libcurl, built as the module libquillon-download.so (see
// DownloadModule.h). The file is kept in memory by the caller: nothing is written to disk.
#include "ticker/DownloadModule.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct Transfer {
  const QuillonDownloadRequest* request = nullptr;
  unsigned long long received = 0;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->received + bytes > transfer->request->maxBytes) return 0;  // aborts
  transfer->received += bytes;
  return transfer->request->append(transfer->request->user, data, bytes) != 0 ? bytes : 0;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

CURLcode Perform(const QuillonDownloadRequest& request) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return CURLE_FAILED_INIT;

  // Always the current file: no copy from a cache on the way.
  curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  headers = headers != nullptr ? curl_slist_append(headers, "Pragma: no-cache") : nullptr;
  std::unique_ptr<curl_slist, SlistDeleter> headerList(headers);

  Transfer transfer;
  transfer.request = &request;
  const curl_off_t maxFileSize = static_cast<curl_off_t>(
      std::min<unsigned long long>(request.maxBytes, std::numeric_limits<curl_off_t>::max()));
  CURL* h = curl.get();
  bool ok = headerList != nullptr;
  ok = ok && curl_easy_setopt(h, CURLOPT_URL, request.url) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.protocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.transferTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, maxFileSize) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  return ok ? curl_easy_perform(h) : CURLE_FAILED_INIT;
}

}  // namespace

#ifdef _WIN32
#define QUILLON_MODULE_ENTRY __declspec(dllexport)
#else
#define QUILLON_MODULE_ENTRY __attribute__((visibility("default")))
#endif

extern "C" QUILLON_MODULE_ENTRY int QuillonDownload(const QuillonDownloadRequest* request) {
  if (request == nullptr || request->version != kQuillonDownloadVersion ||
      request->url == nullptr || request->protocols == nullptr || request->append == nullptr) {
    return kQuillonDownloadFailed;
  }
  // Set up and set down around each download, so that the program may unload the module
  // afterwards. Both are counted and safe to race since libcurl 7.84.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return kQuillonDownloadFailed;
  const CURLcode result = Perform(*request);
  curl_global_cleanup();
  if (result == CURLE_OK) return kQuillonDownloadDone;
  // A transfer given up on while its host name was still being looked up leaves the lookup's
  // thread running inside libcurl until the lookup returns.
  return result == CURLE_OPERATION_TIMEDOUT ? kQuillonDownloadFailedBusy : kQuillonDownloadFailed;
}
