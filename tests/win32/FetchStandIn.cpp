// A stand-in for quillon-fetch.exe and for the program that runs it, for the tests of the
// ticker's download on Windows. It is built into a folder of its own, without the download
// program beside it.
//   fetch_stand_in write N CODE      writes N bytes to standard output, exits with CODE
//   fetch_stand_in echo ARG...       writes each argument (UTF-8) and a newline, exits 0
//   fetch_stand_in hang              waits a minute
//   fetch_stand_in close-and-hang    closes standard output, then waits a minute
//   fetch_stand_in fetch HELPER URL  runs HELPER on URL as the ticker does, waiting a minute
//   fetch_stand_in load URL          the ticker's download from this folder: writes
//                                    "ok:<body>" or "failed:<the ticker's error text>"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ticker/FetchProcess.h"
#include "ticker/StatusBarTicker.h"

namespace {

std::string Utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}

bool Write(const std::string& text) {
  DWORD written = 0;
  return text.empty() || (WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                                    static_cast<DWORD>(text.size()), &written, nullptr) &&
                          written == text.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"write" && argc == 4) {
    Write(std::string(static_cast<std::size_t>(_wtoi(argv[2])), 'x'));
    return _wtoi(argv[3]);
  }
  if (mode == L"echo") {
    for (int i = 2; i < argc; ++i) Write(Utf8(argv[i]) + "\n");
    return 0;
  }
  if (mode == L"hang") {
    Sleep(60'000);
    return 0;
  }
  if (mode == L"close-and-hang") {
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    Sleep(60'000);
    return 0;
  }
  if (mode == L"fetch" && argc == 4) {
    std::string body, error;
    quillon::RunFetchProgram(argv[2], quillon::FetchArguments(Utf8(argv[3]), "http", 60000, 60000, 1 << 20),
                             1 << 20, std::chrono::minutes(1), body, error);
    return 0;
  }
  if (mode == L"load" && argc == 3) {
    quillon::StatusBarTicker ticker;
    ticker.Configure(Utf8(argv[2]));
    ticker.allowPlainHttp = true;
    std::string body;
    const bool ok = ticker.LoadTickerFile(body);
    Write(ok ? "ok:" + body : "failed:" + ticker.lastError);
    return 0;
  }
  return 2;
}
