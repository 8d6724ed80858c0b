// quillon-fetch.exe: the ticker's download with WinHTTP, run by quillon.exe for each download
// and ended with it, so that WinHTTP and the TLS and certificate libraries it brings (which
// stay mapped once loaded) never come into the assistant's memory. It writes the body to
// standard output and exits 0; on any failure it writes one line to standard error and exits
// 1 (2 for a usage error). Nothing goes to disk.
//
// The limits are the assistant's: a connect time-out, a time-out for the whole transfer, the
// largest file accepted, the protocols allowed (https by default), at most five redirects and
// never one from https to plain http unless plain http is allowed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, whose types they use.
#include <winhttp.h>
#include <winternl.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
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

std::string Utf8(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
  }
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// What went wrong with the last WinHTTP call, as one line.
std::string LastError(const char* what) {
  const DWORD code = GetLastError();
  std::string line = what;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return line + ": timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return line + ": cannot connect";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return line + ": the server's name cannot be resolved";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return line + ": the connection was reset";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return line + ": a redirect was refused";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return line + ": the server's certificate was not accepted";
    default:
      return line + ": error " + std::to_string(code);
  }
}

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  ~InternetHandle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// WinHTTP takes time-outs as int milliseconds; 0 or less would mean "wait for ever".
int TimeoutMs(long ms) {
  return ms <= 0 ? 1 : (ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
}

bool WriteAll(HANDLE out, const char* data, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, data, size, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

int Download(const quillon::FetchOptions& o) {
  // The protocols allowed: a comma-separated list of http and https.
  bool http = false, https = false;
  std::string_view list = o.protocols;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "http") {
      http = true;
    } else if (name == "https") {
      https = true;
    } else {
      return Fail("cannot set up the download (protocols '" + o.protocols + "')");
    }
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }

  const std::wstring address = Wide(o.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (address.empty() ||
      !WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    return Fail("not a URL");
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!(secure && https) && !(parts.nScheme == INTERNET_SCHEME_HTTP && http)) {
    return Fail("protocol not allowed (allowed: " + o.protocols + ")");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle session(WinHttpOpen(L"quillon", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.h == nullptr) return Fail(LastError("cannot set up the download"));
  const int connectMs = TimeoutMs(o.connectTimeoutMs);
  const int transferMs = TimeoutMs(o.transferTimeoutMs);
  if (!WinHttpSetTimeouts(session.h, connectMs, connectMs, transferMs, transferMs)) {
    return Fail(LastError("cannot set the time-outs"));
  }
  // Redirects are followed, at most five, never from https to http unless http is allowed.
  DWORD redirects = 5;
  WinHttpSetOption(session.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);
  if (!http) {
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  }

  InternetHandle connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
  if (connection.h == nullptr) return Fail(LastError("cannot connect"));
  InternetHandle request(WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
  if (request.h == nullptr) return Fail(LastError("cannot make the request"));
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(transferMs);
  // Always the current file: no copy from a cache on the way.
  static constexpr wchar_t kHeaders[] = L"Cache-Control: no-cache\r\nPragma: no-cache\r\n";
  if (!WinHttpSendRequest(request.h, kHeaders, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0,
                          0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    return Fail(LastError("no answer"));
  }
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return Fail(LastError("no status in the answer"));
  }
  if (status != 200) return Fail("the server answered " + std::to_string(status));
  // A length announced beyond the limit fails before the body is read.
  const std::string tooLong = "the file is longer than " + std::to_string(o.maxBytes) + " bytes";
  wchar_t length[32] = {};
  DWORD lengthSize = sizeof length;
  if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                          length, &lengthSize, WINHTTP_NO_HEADER_INDEX) &&
      _wcstoui64(length, nullptr, 10) > o.maxBytes) {
    return Fail(tooLong);
  }

  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  unsigned long long received = 0;
  char buffer[16384];
  for (;;) {
    // Each read waits at most the transfer time-out; the whole transfer is held to it here.
    if (GetTickCount64() > deadline) return Fail("timed out");
    DWORD got = 0;
    if (!WinHttpReadData(request.h, buffer, sizeof buffer, &got)) {
      return Fail(LastError("the transfer broke off"));
    }
    if (got == 0) return 0;
    if (received + got > o.maxBytes) return Fail(tooLong);
    received += got;
    if (!WriteAll(out, buffer, got)) return Fail("cannot write to standard output");
  }
}

// The process that started this one, when it is the one named and still running: neither a
// process that only has that number, nor one that took the number over after the parent ended
// (it would be younger than this one).
HANDLE OpenParent(long long pid) {
  PROCESS_BASIC_INFORMATION own{};
  ULONG size = 0;
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &own, sizeof own,
                                &size) != 0 ||
      static_cast<long long>(own.InheritedFromUniqueProcessId) != pid) {
    return nullptr;
  }
  HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                              static_cast<DWORD>(pid));
  if (parent == nullptr) return nullptr;
  FILETIME parentStart{}, ownStart{}, ignored{};
  const bool older =
      GetProcessTimes(parent, &parentStart, &ignored, &ignored, &ignored) &&
      GetProcessTimes(GetCurrentProcess(), &ownStart, &ignored, &ignored, &ignored) &&
      CompareFileTime(&parentStart, &ownStart) <= 0;
  if (!older || WaitForSingleObject(parent, 0) != WAIT_TIMEOUT) {
    CloseHandle(parent);
    return nullptr;
  }
  return parent;
}

// Ends this process as soon as the parent ends.
DWORD WINAPI FollowParent(void* parent) {
  WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE);
  TerminateProcess(GetCurrentProcess(), kExitFailed);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace quillon;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
  if (!args.empty()) {
    if (const auto option = cli::ClassifyStandardOption(args[0]);
        option != cli::StandardOption::kNone) {
      return cli::AnswerStandardOption(option, kProgram, kFetchUsage);
    }
  }
  FetchOptions o;
  if (const std::string error = ParseFetchOptions(args, o); !error.empty()) {
    return cli::UsageError(kProgram, error);
  }
  if (o.parent != 0) {
    // Ends with the assistant (which also runs it in a job that ends with it).
    HANDLE parent = OpenParent(o.parent);
    if (parent == nullptr) return Fail("the parent has gone");
    HANDLE follower = CreateThread(nullptr, 64 * 1024, FollowParent, parent,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (follower == nullptr) return Fail("cannot follow the parent");
    CloseHandle(follower);
  }
  return Download(o);
}
