#include "cli/calibrate/TempPictures.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace quillon::calibrate {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr const char* kKinds[] = {"hand", "tokens"};

// What a signal handler needs, in storage it may read: the folder and the highest hand
// whose pictures may exist. The names of the pictures follow from those.
char gFolder[PATH_MAX];
volatile std::sig_atomic_t gHaveFolder = 0;
volatile std::sig_atomic_t gHighestHand = 0;

char* Append(char* at, const char* end, const char* text) {
  while (*text != '\0' && at < end) *at++ = *text++;
  return at;
}

char* AppendNumber(char* at, const char* end, int n) {
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 16);
  while (count > 0 && at < end) *at++ = digits[--count];
  return at;
}

// Async-signal-safe: system calls only, on static data.
void RemoveKnownFiles() {
  if (!gHaveFolder) return;
  char path[PATH_MAX + 32];
  const char* end = path + sizeof path - 1;
  for (int hand = 1; hand <= gHighestHand; ++hand) {
    for (const char* kind : kKinds) {
      char* at = Append(path, end, gFolder);
      at = Append(at, end, "/");
      at = Append(at, end, kind);
      at = Append(at, end, "-");
      at = AppendNumber(at, end, hand);
      at = Append(at, end, ".png");
      *at = '\0';
      ::unlink(path);
    }
  }
  ::rmdir(gFolder);
  gHaveFolder = 0;
}

extern "C" void OnEndingSignal(int signal) {
  const int saved = errno;
  RemoveKnownFiles();
  // Ends the program as the signal does by default, once this handler returns.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
  errno = saved;
}

sigset_t HandledSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int s : kSignals) ::sigaddset(&set, s);
  return set;
}

}  // namespace

void RemovePicturesOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = HandledSignals();
  for (const int s : kSignals) {
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

std::string PicturePath(const char* kind, int hand) {
  // No handler may run half way through: the folder is made and recorded, or neither.
  const sigset_t handled = HandledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  if (!gHaveFolder) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    std::string pattern = (temp / "quillon-calibrate-XXXXXX").string();
    if (!ec && pattern.size() < sizeof gFolder && ::mkdtemp(pattern.data()) != nullptr) {
      std::memcpy(gFolder, pattern.c_str(), pattern.size() + 1);
      gHaveFolder = 1;
    }
  }
  if (gHaveFolder && hand > gHighestHand) gHighestHand = hand;
  const std::string path =
      gHaveFolder ? std::string(gFolder) + "/" + kind + "-" + std::to_string(hand) + ".png" : "";
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return path;
}

void RemovePictures() {
  const sigset_t handled = HandledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  RemoveKnownFiles();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace quillon::calibrate
