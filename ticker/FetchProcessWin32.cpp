// Running quillon-fetch.exe on Windows: CreateProcessW with a quoted command line (no shell),
// standard output through a named pipe that this side reads with overlapped I/O (so that a
// wait has a deadline, and a window's thread can look in without waiting at all), the child in
// a job that kills it when the job's last handle closes: when the download is given up, and
// when this program ends with the download still running.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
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
  // Takes over `h` (closing what it held).
  void Reset(HANDLE h) {
    Close();
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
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

// One run of the helper, stepped by Poll(): the pipe's pending read, the child and its job.
struct FetchRun::State {
  Handle ours;  // our end of the pipe, until the child has closed its own
  Handle readDone;
  Handle process;
  Handle job;
  OVERLAPPED read{};
  bool reading = false;  // `read` is under way into `buffer`
  bool outputClosed = false;
  char buffer[16384];
  Clock::time_point end;
  unsigned long long maxBytes = 0;
  std::string body;
  std::optional<FetchResult> outcome;

  ~State() {
    if (!outcome && process) GiveUp(FetchResult::kFailed);
  }

  // Calls off the read (it must be over before its buffer goes) and kills and reaps the child.
  FetchResult GiveUp(FetchResult result) {
    if (reading) {
      CancelIoEx(ours.get(), &read);
      DWORD ignored = 0;
      GetOverlappedResult(ours.get(), &read, &ignored, TRUE);
      reading = false;
    }
    if (process) KillAndWait(process.get());
    body.clear();
    outcome = result;
    return result;
  }

  std::optional<FetchResult> Poll(DWORD waitMs) {
    if (outcome) return outcome;
    const Clock::time_point waitEnd = std::min(end, Clock::now() + std::chrono::milliseconds(waitMs));
    while (!outputClosed) {
      if (!reading) {
        read = OVERLAPPED{};
        read.hEvent = readDone.get();
        ResetEvent(readDone.get());
        if (!ReadFile(ours.get(), buffer, sizeof buffer, nullptr, &read)) {
          const DWORD code = GetLastError();
          if (code == ERROR_BROKEN_PIPE) {  // the child closed its output: it is ending
            outputClosed = true;
            break;
          }
          if (code != ERROR_IO_PENDING) return GiveUp(FetchResult::kFailed);
        }
        reading = true;
      }
      DWORD got = 0;
      const bool finished = GetOverlappedResult(ours.get(), &read, &got, FALSE) != FALSE;
      const DWORD code = finished ? ERROR_SUCCESS : GetLastError();
      if (code == ERROR_IO_INCOMPLETE) {
        if (WaitForSingleObject(readDone.get(), MillisecondsUntil(waitEnd)) == WAIT_OBJECT_0) {
          continue;
        }
        if (Clock::now() >= end) return GiveUp(FetchResult::kTimedOut);
        return std::nullopt;  // nothing yet; the read stays under way
      }
      reading = false;  // the read is over, however it ended
      if (code == ERROR_BROKEN_PIPE) {
        outputClosed = true;
        break;
      }
      if (code != ERROR_SUCCESS && code != ERROR_OPERATION_ABORTED) {
        return GiveUp(FetchResult::kFailed);
      }
      if (body.size() + got > maxBytes) return GiveUp(FetchResult::kTooLong);
      body.append(buffer, got);
      if (MillisecondsUntil(end) == 0) return GiveUp(FetchResult::kTimedOut);
    }
    ours.Close();

    // Its output is closed; it still gets until the deadline to exit.
    if (WaitForSingleObject(process.get(), MillisecondsUntil(waitEnd)) != WAIT_OBJECT_0) {
      if (Clock::now() >= end) return GiveUp(FetchResult::kTimedOut);
      return std::nullopt;
    }
    DWORD code = 1;
    if (GetExitCodeProcess(process.get(), &code) && code == 0) {
      outcome = FetchResult::kDone;
    } else {
      body.clear();
      outcome = FetchResult::kFailed;
    }
    process.Close();
    job.Close();
    return outcome;
  }
};

FetchRun::FetchRun() = default;
FetchRun::~FetchRun() = default;

bool FetchRun::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                     unsigned long long maxBytes, std::chrono::milliseconds deadline,
                     std::string& error) {
  state_ = std::make_unique<State>();
  State& run = *state_;
  run.end = Clock::now() + deadline;
  run.maxBytes = maxBytes;
  const auto cannotStart = [&](const std::string& why) {
    error = "cannot start " + program.string() + ": " + why;
    state_.reset();
    return false;
  };
  // Our end of the pipe, read with overlapped I/O; the child's end, inheritable, opened at
  // once so that the pipe is connected before the child runs.
  const std::wstring pipeName = PipeName();
  run.ours.Reset(CreateNamedPipeW(pipeName.c_str(),
                                     PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                         FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                         PIPE_REJECT_REMOTE_CLIENTS,
                                     1, 0, 64 * 1024, 0, nullptr));
  if (!run.ours) return cannotStart("cannot make a pipe: " + SystemMessage(GetLastError()));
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
  run.readDone.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!run.readDone) return cannotStart("cannot make an event: " + SystemMessage(GetLastError()));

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
  run.process.Reset(info.hProcess);
  Handle thread(info.hThread);
  // Only the child holds its ends now: end of file comes when it closes its output.
  theirs.Close();
  nullIn.Close();
  nullOut.Close();

  // The job ends the child with the job's last handle, this one: when the run is over or
  // dropped, and when this program ends, however it ends. A system that refuses the job (a
  // job of ours that allows none inside it) still has the child's own watch on its parent.
  run.job.Reset(CreateJobObjectW(nullptr, nullptr));
  if (run.job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(run.job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(run.job.get(), run.process.get())) {
      run.job.Close();
    }
  }
  if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const std::string why = "cannot resume it: " + SystemMessage(GetLastError());
    run.GiveUp(FetchResult::kCannotStart);
    return cannotStart(why);
  }
  return true;
}

std::optional<FetchResult> FetchRun::Poll(std::chrono::milliseconds wait) {
  if (!state_) return FetchResult::kCannotStart;
  const long long ms = std::clamp<long long>(wait.count(), 0, 60'000);
  return state_->Poll(static_cast<DWORD>(ms));
}

std::string FetchRun::TakeBody() {
  return state_ ? std::move(state_->body) : std::string();
}

FetchResult RunFetchProgram(const std::filesystem::path& program,
                            const std::vector<std::string>& args, unsigned long long maxBytes,
                            std::chrono::milliseconds deadline, std::string& body,
                            std::string& error) {
  body.clear();
  FetchRun run;
  if (!run.Start(program, args, maxBytes, deadline, error)) return FetchResult::kCannotStart;
  // Each poll waits until the run's own deadline at the most.
  std::optional<FetchResult> result;
  while (!(result = run.Poll(std::chrono::minutes(1)))) {
  }
  body = run.TakeBody();
  return *result;
}

}  // namespace quillon
