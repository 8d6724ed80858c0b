#include "calibrate/SetFolder.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <random>

#include "core/OutsideFile.h"

namespace quillon::calibrate::setfolder {

namespace fs = std::filesystem;

namespace {

std::string LastErrorWords() {
  return SystemErrorText(GetLastError());
}

// A reparse point is a symbolic link or a junction (a link to a folder): both count as links,
// never followed.
Entry EntryOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {Kind::kLink, "a symbolic link"};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {Kind::kFolder, "a folder"};
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return {Kind::kOther, "a device"};
  return {Kind::kFile, "a file"};
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The folder, if it is one and no link: the check the POSIX side makes with O_NOFOLLOW.
bool CheckFolder(const fs::path& folder, std::string& why) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    why = LastErrorWords();
    return false;
  }
  const Entry entry = EntryOf(attributes);
  if (entry.kind != Kind::kFolder) {
    why = "it is " + entry.what + ", not a folder";
    return false;
  }
  return true;
}

}  // namespace

Look Examine(const fs::path& path, Entry& entry, std::string& why) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) return Look::kMissing;
    why = SystemErrorText(error);
    return Look::kError;
  }
  entry = EntryOf(attributes);
  return Look::kFound;
}

bool List(const fs::path& folder, std::vector<Listed>& entries, std::string& why) {
  entries.clear();
  if (!CheckFolder(folder, why)) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    why = LastErrorWords();
    return false;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    Listed listed;
    listed.name = fs::path(name).string();
    listed.examined = true;
    listed.entry = EntryOf(found.dwFileAttributes);
    entries.push_back(std::move(listed));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    why = SystemErrorText(error);
    return false;
  }
  return true;
}

bool RemoveNamesAndFolder(const fs::path& folder, const std::vector<std::string>& names,
                          std::string& why) {
  if (!CheckFolder(folder, why)) return false;
  std::string firstError;
  for (const std::string& name : names) {
    const fs::path path = folder / fs::path(name);
    // A link with a set's name is removed as the link, never what it points to; a folder
    // with such a name is not one of ours and stays.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      if (firstError.empty()) firstError = name + ": Is a directory";
      continue;
    }
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                             ? RemoveDirectoryW(path.c_str())
                             : DeleteFileW(path.c_str());
    if (!removed && !IsMissing(GetLastError()) && firstError.empty()) {
      firstError = name + ": " + LastErrorWords();
    }
  }
  if (!RemoveDirectoryW(folder.c_str())) {
    why = firstError.empty() ? LastErrorWords() : firstError;
    return false;
  }
  return true;
}

bool MakeFreshFolder(const fs::path& parent, const std::string& name, fs::path& made,
                     std::string& why) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[pick(random)];
    const fs::path candidate = parent / fs::path(name + ".new-" + suffix);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      made = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      why = LastErrorWords();
      return false;
    }
  }
  why = "no free name for a new folder";
  return false;
}

// A new folder takes the permissions of its parent, as the user's other folders do.
void MakeShared(const fs::path&) {}

bool CreateNewFile(const fs::path& path, const std::string& text, std::string& why) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = LastErrorWords();
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size();
  if (!ok) why = LastErrorWords();
  if (!CloseHandle(file) && ok) {
    why = LastErrorWords();
    return false;
  }
  return ok;
}

}  // namespace quillon::calibrate::setfolder
