// Programs started by the Windows tests: the practice table and quillon-play, each with its
// output in a file, ended with the test; and the processes a program started.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

class WinProcess {
 public:
  WinProcess() = default;
  ~WinProcess() { Stop(); }
  WinProcess(const WinProcess&) = delete;
  WinProcess& operator=(const WinProcess&) = delete;

  // Starts argv[0] with the other arguments; stdout and stderr go to `log`, and standard
  // input comes from the file `input` when one is named.
  bool Start(const std::vector<std::string>& argv, const std::string& log,
             const std::string& input = "") {
    Stop();
    std::wstring command;
    for (const std::string& arg : argv) {
      if (!command.empty()) command += L' ';
      command += L'"' + Wide(arg) + L'"';
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out =
        CreateFileW(Wide(log).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    HANDLE in = INVALID_HANDLE_VALUE;
    if (!input.empty()) {
      in = CreateFileW(Wide(input).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
      if (in == INVALID_HANDLE_VALUE) {
        CloseHandle(out);
        return false;
      }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION info{};
    const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &info);
    CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!ok) return false;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    return true;
  }

  // The exit code once the program has ended, waiting up to `seconds`.
  std::optional<int> WaitExit(double seconds) {
    if (process_ == nullptr) return std::nullopt;
    if (WaitForSingleObject(process_, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }

  // The running program's process handle; null when none was started.
  HANDLE handle() const { return process_; }

  void Stop() {
    if (process_ == nullptr) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  static std::wstring Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
  }

  HANDLE process_ = nullptr;
};

// The processes whose parent is `parent` (running, or ended and not yet gone), of the program
// `exe` when one is named.
inline std::vector<DWORD> ChildrenOf(DWORD parent, const wchar_t* exe = nullptr) {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent && (exe == nullptr || _wcsicmp(entry.szExeFile, exe) == 0)) {
      children.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return children;
}

}  // namespace quillon::test
