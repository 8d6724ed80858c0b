// quillon-fetch: the ticker's download with libcurl, run by the assistant for each download
// and ended with it, so that libcurl and the TLS libraries it brings never stay in the
// assistant's memory. It writes the body to standard output and exits 0; on any failure it
// writes one line to standard error and exits 1 (2 for a usage error). Nothing goes to disk.
#include <curl/curl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "core/TerminalText.h"
#include "ticker/FetchOptions.h"

namespace {

constexpr char kProgram[] = "quillon-fetch";
constexpr int kExitFailed = 1;

int Fail(const std::string& message) {
  quillon::PrintMessage(stderr, kProgram, message);
  return kExitFailed;
}

struct Transfer {
  unsigned long long maxBytes = 0;
  unsigned long long received = 0;
  bool writeFailed = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->received + bytes > transfer->maxBytes) return 0;  // aborts
  transfer->received += bytes;
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(STDOUT_FILENO, data + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      transfer->writeFailed = true;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

int Download(const quillon::FetchOptions& o) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return Fail("cannot set up the download");

  // Always the current file: no copy from a cache on the way.
  curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  headers = headers != nullptr ? curl_slist_append(headers, "Pragma: no-cache") : nullptr;
  std::unique_ptr<curl_slist, SlistDeleter> headerList(headers);

  Transfer transfer;
  transfer.maxBytes = o.maxBytes;
  const curl_off_t maxFileSize = static_cast<curl_off_t>(
      std::min<unsigned long long>(o.maxBytes, std::numeric_limits<curl_off_t>::max()));
  char error[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  bool ok = headerList != nullptr;
  ok = ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_URL, o.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, o.protocols.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, o.protocols.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, o.transferTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, maxFileSize) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Write) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (!ok) return Fail("cannot set up the download (protocols '" + o.protocols + "')");
  const CURLcode result = curl_easy_perform(h);
  if (result == CURLE_OK) return 0;
  if (transfer.writeFailed) return Fail("cannot write to standard output");
  if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED) {
    return Fail("the file is longer than " + std::to_string(o.maxBytes) + " bytes");
  }
  return Fail(error[0] != '\0' ? error : curl_easy_strerror(result));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon;
  if (argc >= 2) {
    if (const auto option = cli::ClassifyStandardOption(argv[1]);
        option != cli::StandardOption::kNone) {
      return cli::AnswerStandardOption(option, kProgram, kFetchUsage);
    }
  }
  FetchOptions o;
  if (const std::string error = ParseFetchOptions(std::vector<std::string>(argv + 1, argv + argc), o);
      !error.empty()) {
    return cli::UsageError(kProgram, error);
  }
  if (o.parent != 0) {
    // Ends with the assistant: killed as soon as the parent goes, and at once if it went
    // before this line ran.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return Fail("cannot follow the parent");
    if (::getppid() != static_cast<pid_t>(o.parent)) return Fail("the parent has gone");
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return Fail("cannot set up libcurl");
  const int status = Download(o);
  curl_global_cleanup();
  return status;
}
