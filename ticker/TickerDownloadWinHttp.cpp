// The ticker's download on Windows: WinHTTP, in the program itself, on the ticker's own
// thread. The same limits as the Linux helper: a connect time-out, a time-out for the whole
// transfer, the largest file accepted, https only unless the address came from the command
// line, at most five redirects. The file is kept in memory: nothing is written to disk.
// WinHTTP is loaded for the download and released after it: the ticker downloads once per
// run, and under Wine the DLL brings crypt32 and the TLS libraries with it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winhttp.h>

#include <climits>
#include <cwchar>
#include <string>

#include "platform/win32/SystemModule.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {

namespace {

// The WinHTTP entries the download uses, from the DLL loaded for it.
struct WinHttp {
  SystemModule module{L"winhttp.dll"};
#define QUILLON_WINHTTP_ENTRY(name) decltype(&::name) name = module.Entry<decltype(&::name)>(#name)
  QUILLON_WINHTTP_ENTRY(WinHttpCloseHandle);
  QUILLON_WINHTTP_ENTRY(WinHttpConnect);
  QUILLON_WINHTTP_ENTRY(WinHttpCrackUrl);
  QUILLON_WINHTTP_ENTRY(WinHttpOpen);
  QUILLON_WINHTTP_ENTRY(WinHttpOpenRequest);
  QUILLON_WINHTTP_ENTRY(WinHttpQueryHeaders);
  QUILLON_WINHTTP_ENTRY(WinHttpReadData);
  QUILLON_WINHTTP_ENTRY(WinHttpReceiveResponse);
  QUILLON_WINHTTP_ENTRY(WinHttpSendRequest);
  QUILLON_WINHTTP_ENTRY(WinHttpSetOption);
  QUILLON_WINHTTP_ENTRY(WinHttpSetTimeouts);
#undef QUILLON_WINHTTP_ENTRY

  bool complete() const {
    return WinHttpCloseHandle && WinHttpConnect && WinHttpCrackUrl && WinHttpOpen &&
           WinHttpOpenRequest && WinHttpQueryHeaders && WinHttpReadData && WinHttpReceiveResponse &&
           WinHttpSendRequest && WinHttpSetOption && WinHttpSetTimeouts;
  }
};

struct InternetHandle {
  const WinHttp& api;
  HINTERNET h = nullptr;
  InternetHandle(const WinHttp& w, HINTERNET handle) : api(w), h(handle) {}
  ~InternetHandle() {
    if (h != nullptr) api.WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// WinHTTP takes time-outs as int milliseconds; 0 or less would mean "wait for ever".
int TimeoutMs(long ms) {
  return ms <= 0 ? 1 : (ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
}

// The address as WinHTTP takes it. An address that is not UTF-8 is taken byte for byte.
std::wstring WideAddress(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return std::wstring(s.begin(), s.end());
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w.data(),
                      n);
  return w;
}

// The body of a 200 answer, at most `maxBytes` of it; false for anything else.
bool Download(const WinHttp& api, const StatusBarTicker& t, std::string& body) {
  const std::wstring address = WideAddress(t.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!api.WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    return false;
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!secure && !(parts.nScheme == INTERNET_SCHEME_HTTP && t.allowPlainHttp)) return false;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle session(api, api.WinHttpOpen(L"quillon", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.h == nullptr) return false;
  const int connectMs = TimeoutMs(t.connectTimeoutMs);
  const int transferMs = TimeoutMs(t.transferTimeoutMs);
  if (!api.WinHttpSetTimeouts(session.h, connectMs, connectMs, transferMs, transferMs))
    return false;
  // Redirects are followed, never from https to http (WinHTTP's default), at most five.
  DWORD redirects = 5;
  api.WinHttpSetOption(session.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                       sizeof redirects);
  if (!t.allowPlainHttp) {
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    api.WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  }

  InternetHandle connection(api, api.WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
  if (connection.h == nullptr) return false;
  InternetHandle request(
      api, api.WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (request.h == nullptr) return false;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(transferMs);
  if (!api.WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                              0, 0, 0) ||
      !api.WinHttpReceiveResponse(request.h, nullptr)) {
    return false;
  }
  DWORD status = 0, size = sizeof status;
  if (!api.WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX) ||
      status != 200) {
    return false;
  }
  // A length announced beyond the limit fails before the body is read.
  wchar_t length[32] = {};
  DWORD lengthSize = sizeof length;
  if (api.WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                              length, &lengthSize, WINHTTP_NO_HEADER_INDEX) &&
      _wcstoui64(length, nullptr, 10) > t.maxFileBytes) {
    return false;
  }

  body.clear();
  char buffer[16384];
  for (;;) {
    // Each read waits at most the transfer time-out; the whole transfer is held to it here.
    if (GetTickCount64() > deadline) return false;
    DWORD got = 0;
    if (!api.WinHttpReadData(request.h, buffer, sizeof buffer, &got)) return false;
    if (got == 0) return true;
    if (body.size() + got > t.maxFileBytes) return false;
    body.append(buffer, got);
  }
}

}  // namespace

bool StatusBarTicker::LoadTickerFile(std::string& out) {
  std::string body;
  if (url.empty()) {
    lastError = kTickerDownloadFailed;
    return false;
  }
  // A Windows without WinHTTP fails as a download does.
  const WinHttp api;
  if (!api.complete() || !Download(api, *this, body)) {
    lastError = kTickerDownloadFailed;
    return false;
  }
  // The text ends at the first NUL byte, as a C string read from the file would.
  const std::size_t nul = body.find('\0');
  if (nul != std::string::npos) body.resize(nul);
  out = std::move(body);
  return true;
}

}  // namespace quillon
