#include "cli/calibrate/TempPictures.h"

#include "cli/calibrate/Pictures.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

namespace quillon::calibrate {

namespace fs = std::filesystem;

namespace {

// Windows runs a console control handler on a thread of its own, so the folder and the
// pictures written are kept under a lock rather than in signal-safe storage.
std::mutex gLock;
fs::path gFolder;
std::vector<fs::path> gPictures;

void RemoveKnownFiles() {
  std::lock_guard<std::mutex> hold(gLock);
  if (gFolder.empty()) return;
  for (const fs::path& picture : gPictures) DeleteFileW(picture.c_str());
  RemoveDirectoryW(gFolder.c_str());
  gPictures.clear();
  gFolder.clear();
}

// Ctrl-C, Ctrl-Break, the console window closed, the user logging off: the pictures go, then
// the program ends as it would have.
BOOL WINAPI OnConsoleEnding(DWORD) {
  RemoveKnownFiles();
  return FALSE;
}

}  // namespace

void RemovePicturesOnSignals() {
  SetConsoleCtrlHandler(OnConsoleEnding, TRUE);
}

std::string PicturePath(const char* kind, int hand) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gFolder.empty()) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return {};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100 && gFolder.empty(); ++attempt) {
      std::string name = "quillon-calibrate-";
      for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
      const fs::path candidate = temp / name;
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        gFolder = candidate;
      } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        return {};
      }
    }
    if (gFolder.empty()) return {};
  }
  const fs::path picture =
      gFolder / (std::string(kind) + "-" + std::to_string(hand) + kPictureExtension);
  std::string narrow;
  try {
    narrow = picture.string();  // throws where the user's temporary folder has no ANSI name
  } catch (const std::exception&) {
    return {};
  }
  gPictures.push_back(picture);
  return narrow;
}

void RemovePictures() {
  RemoveKnownFiles();
}

}  // namespace quillon::calibrate
