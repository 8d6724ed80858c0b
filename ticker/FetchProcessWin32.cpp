// Running quillon-fetch.exe on Windows: CreateProcessW with a quoted command line (no shell),
// standard output through a named pipe that this side reads with overlapped I/O (so that the
// wait has a deadline), the child in a job that kills it when the job's last handle closes:
// when the download is given up, and when this program ends with the download still running.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "ticker/FetchProcess.h"

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// A kernel handle closed with its scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Close() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Text from outside as the wide string Windows takes: UTF-8, or byte for byte where it is not.
std::wstring WideArgument(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) {
    std::wstring w;
    for (const char c : s) w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
  }
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w.data(),
                      n);
  return w;
}

std::string SystemMessage(DWORD code) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

DWORD MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, 60'000));
}

// A pipe name no other download of this process (nor any other process) uses.
std::wstring PipeName() {
  static std::atomic<unsigned> count{0};
  return L"\\\\.\\pipe\\quillon-fetch-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(count++) + L"-" + std::to_wstring(GetTickCount64());
}

// The handles the child inherits, and only those: a list the system honours where it can.
class InheritList {
 public:
  explicit InheritList(std::initializer_list<HANDLE> handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

void KillAndWait(HANDLE process) {
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
}

}  // namespace

std::wstring QuotedCommandLineArgument(std::wstring_view arg) {
  // Backslashes are literal except before a quote: there, and before the closing quote, each
  // is doubled, and a quote of the argument's own is escaped with one more.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(2 * backslashes + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

long long ThisProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

FetchResult RunFetchProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, unsigned long long maxBytes,
                            std::chrono::milliseconds deadline, std::string& body,
                            std::string& error) {
  body.clear();
  const Clock::time_point end = Clock::now() + deadline;
  const auto cannotStart = [&](const std::string& why) {
    error = "cannot start " + program.string() + ": " + why;
    return FetchResult::kCannotStart;
  };

  // Our end of the pipe, read with overlapped I/O; the child's end, inheritable, opened at
  // once so that the pipe is connected before the child runs.
  const std::wstring pipeName = PipeName();
  Handle ours(CreateNamedPipeW(pipeName.c_str(),
                               PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                   FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                   PIPE_REJECT_REMOTE_CLIENTS,
                               1, 0, 64 * 1024, 0, nullptr));
  if (!ours) return cannotStart("cannot make a pipe: " + SystemMessage(GetLastError()));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle theirs(CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!theirs) return cannotStart("cannot open the pipe: " + SystemMessage(GetLastError()));
  Handle nullIn(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  Handle nullOut(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!nullIn || !nullOut) {
    return cannotStart("cannot open the null device: " + SystemMessage(GetLastError()));
  }
  Handle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!readDone) return cannotStart("cannot make an event: " + SystemMessage(GetLastError()));

  std::wstring commandLine = QuotedCommandLineArgument(program.wstring());
  for (const std::string& arg : args) {
    commandLine += L' ';
    commandLine += QuotedCommandLineArgument(WideArgument(arg));
  }
  const InheritList inherited{theirs.get(), nullIn.get(), nullOut.get()};
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullIn.get();
  startup.StartupInfo.hStdOutput = theirs.get();
  startup.StartupInfo.hStdError = nullOut.get();
  startup.lpAttributeList = inherited.get();
  // Suspended until it is in its job: it can do nothing before the job holds it.
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
  if (startup.lpAttributeList != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION info{};
  // The full path as the program to run: nothing is searched for, nothing in the command line
  // chooses what runs.
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, nullptr, &startup.StartupInfo, &info)) {
    return cannotStart(SystemMessage(GetLastError()));
  }
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  // Only the child holds its ends now: end of file comes when it closes its output.
  theirs.Close();
  nullIn.Close();
  nullOut.Close();

  // The job ends the child with the job's last handle, this one: when this function returns
  // and when this program ends, however it ends. A system that refuses the job (a job of ours
  // that allows none inside it) still has the child's own watch on its parent.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(job.get(), process.get())) {
      job.Close();
    }
  }
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    KillAndWait(process.get());
    return cannotStart("cannot resume it: " + SystemMessage(GetLastError()));
  }
  thread.Close();

  const auto giveUp = [&](FetchResult result) {
    KillAndWait(process.get());
    body.clear();
    return result;
  };
  char buffer[16384];
  for (;;) {
    OVERLAPPED read{};
    read.hEvent = readDone.get();
    ResetEvent(readDone.get());
    if (!ReadFile(ours.get(), buffer, sizeof buffer, nullptr, &read)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;  // the child closed its output: it is ending
      if (code != ERROR_IO_PENDING) return giveUp(FetchResult::kFailed);
      if (WaitForSingleObject(readDone.get(), MillisecondsUntil(end)) != WAIT_OBJECT_0) {
        // Nothing yet: the read is called off, and must be over before its buffer goes.
        CancelIoEx(ours.get(), &read);
      }
    }
    DWORD got = 0;
    if (!GetOverlappedResult(ours.get(), &read, &got, TRUE)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;
      if (code != ERROR_OPERATION_ABORTED) return giveUp(FetchResult::kFailed);
    }
    if (body.size() + got > maxBytes) return giveUp(FetchResult::kTooLong);
    body.append(buffer, got);
    if (MillisecondsUntil(end) == 0) return giveUp(FetchResult::kTimedOut);
  }
  ours.Close();

  // Its output is closed; it still gets until the deadline to exit.
  if (WaitForSingleObject(process.get(), MillisecondsUntil(end)) != WAIT_OBJECT_0) {
    return giveUp(FetchResult::kTimedOut);
  }
  DWORD code = 1;
  if (GetExitCodeProcess(process.get(), &code) && code == 0) return FetchResult::kDone;
  body.clear();
  return FetchResult::kFailed;
}

}  // namespace quillon
