#include "monitor/ReferenceSet.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/OutsideFile.h"

namespace quillon {

const ReferenceSpec kReferenceSpecs[kReferenceCount] = {
    {"logo.bmp", 205, 31, 31, "logo"},
    {"bet-one.bmp", 206, 90, 19, "BET ONE button"},
    {"deal.bmp", 296, 62, 19, "DEAL button"},
    {"draw.bmp", 297, 62, 19, "DRAW button"},
    {"token-digits.bmp", 207, 100, 13, "token digit strip"},
    {"bet-digits.bmp", 304, 30, 9, "bet digit strip"},
    {"suits.bmp", 267, 75, 10, "suit strip"},
    {"ranks.bmp", 290, 140, 40, "rank strip"},
    {"held.bmp", 303, 47, 16, "HELD marker"},
};

namespace {

constexpr const char* kCompiledIn = "compiled-in";

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CopyImage(const DibImage& from, DibImage& to) {
  if (from.empty()) {
    Free(to);
    return true;
  }
  PixelRows rows;
  return ToPixelRows(from, rows) && LoadFromPixels(to, rows);
}

bool LoadCompiledReferences(ReferenceSet& set) {
  bool all = true;
  for (int i = 0; i < kReferenceCount; ++i) {
    Free(set.images[i]);
    all = LoadFromResource(set.images[i], kReferenceSpecs[i].id) && all;
    set.origins[i] = kCompiledIn;
  }
  return all;
}

void LoadReferenceFolder(const std::string& folder, ReferenceSet& set,
                         std::vector<std::string>& problems) {
  LoadCompiledReferences(set);
  if (folder.empty()) return;
  if (!IsDirectory(folder)) {
    problems.push_back(folder + ": not a folder; using the compiled-in references");
    return;
  }
  for (int i = 0; i < kReferenceCount; ++i) {
    const ReferenceSpec& spec = kReferenceSpecs[i];
    const std::string path =
        folder + static_cast<char>(std::filesystem::path::preferred_separator) + spec.file;
    std::string bytes, why;
    const FileReadStatus read = ReadOutsideFile(path, kReferenceFileLimit, bytes, why);
    if (read == FileReadStatus::kMissing) continue;
    if (read != FileReadStatus::kOk) {
      problems.push_back(path + ": " + why + "; using the compiled-in one");
      continue;
    }
    DibImage image;
    if (!LoadBmp(image, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
      problems.push_back(path + ": not a 24-bit uncompressed BMP; using the compiled-in one");
      continue;
    }
    if (image.width() != spec.width || image.height() != spec.height) {
      problems.push_back(path + ": is " + std::to_string(image.width()) + "x" +
                         std::to_string(image.height()) + ", the " + spec.what + " must be " +
                         std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                         "; using the compiled-in one");
      continue;
    }
    set.images[i] = std::move(image);
    set.origins[i] = path;
  }
}

std::string DefaultReferenceFolder() {
#ifdef _WIN32
  // Windows' place for a user's data, where the window looks too.
  const char* appData = std::getenv("APPDATA");
  if (appData != nullptr && std::filesystem::path(appData).is_absolute()) {
    return (std::filesystem::path(appData) / "quillon" / "references").string();
  }
#endif
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/quillon/references";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/share/quillon/references";
  }
  return {};
}

std::string ChooseReferenceFolder(const std::string& option) {
  if (!option.empty()) return option;
  const std::string folder = DefaultReferenceFolder();
  return !folder.empty() && IsDirectory(folder) ? folder : std::string();
}

}  // namespace quillon
