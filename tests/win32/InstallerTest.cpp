// The Windows installer as a user runs it: a silent install for the current user and for every
// user, the installed programs started from where the installer put them, then the uninstaller
// as Windows' own "Apps" list runs it (its QuietUninstallString). Every installed file, the
// Start menu entries and the registry entries go; the user's own files in the folder stay.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/win32/WaitFor.h"

namespace {

namespace fs = std::filesystem;

using quillon::test::WaitFor;

// Runs a command line exactly as given (the installer's /D= takes no quotes), its output into
// `log`; the exit code, or nothing when it did not end within `seconds`.
std::optional<int> RunCommand(const std::wstring& commandLine, const fs::path& log,
                              double seconds) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  std::wstring command = commandLine;
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &info);
  CloseHandle(out);
  if (!started) {
    std::wcerr << L"cannot start " << commandLine << L": error " << GetLastError() << L"\n";
    return std::nullopt;
  }
  CloseHandle(info.hThread);
  std::optional<int> code;
  if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(seconds * 1000)) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(info.hProcess, &exit);
    code = static_cast<int>(exit);
  } else {
    TerminateProcess(info.hProcess, 1);
  }
  CloseHandle(info.hProcess);
  return code;
}

std::wstring Wide(const std::string& text) {
  return fs::path(text).wstring();
}

std::vector<std::string> InstalledNames() {
  std::vector<std::string> names;
  std::ifstream in(INSTALLED_FILES);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

fs::path KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::optional<std::wstring> RegistryText(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t text[2048];
  DWORD size = sizeof text;
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, text, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(text);
}

bool KeyExists(HKEY root, const wchar_t* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(opened);
  return true;
}

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon";

struct InstallCase {
  const char* name;
  const wchar_t* mode;  // the installer's switch
  bool allUsers;
  bool userFilesInFolder;  // the user's settings, references and history beside the programs
};

class InstallerTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(InstallerTest, InstallsRunsAndUninstallsLeavingTheUsersFiles) {
  const InstallCase& c = GetParam();
  const std::vector<std::string> names = InstalledNames();
  ASSERT_GE(names.size(), 5u) << INSTALLED_FILES;

  const fs::path work = fs::temp_directory_path() / ("quillon-installer-" + std::string(c.name) +
                                                     "-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path folder = work / "Quillon";
  const fs::path log = work / "log.txt";

  const std::wstring setup =
      L"\"" + Wide(SETUP_EXE) + L"\" /S " + c.mode + L" /D=" + folder.wstring();
  ASSERT_EQ(RunCommand(setup, log, 180), std::optional<int>(0)) << quillon::test::ReadAll(log);

  for (const std::string& name : names) {
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(folder / "Uninstall.exe"));

  // Start menu: the practice table always, the assistant when this build has it.
  const fs::path menu =
      KnownFolder(c.allUsers ? FOLDERID_CommonPrograms : FOLDERID_Programs) / "Quillon";
  EXPECT_TRUE(fs::is_regular_file(menu / "Quillon practice table.lnk")) << menu.string();
  EXPECT_TRUE(fs::is_regular_file(menu / "Uninstall Quillon.lnk")) << menu.string();
  const bool hasAssistant = std::find(names.begin(), names.end(), "quillon.exe") != names.end();
  EXPECT_EQ(fs::is_regular_file(menu / "Quillon.lnk"), hasAssistant);

  // Windows' list of installed programs, in the mode's own registry root.
  const HKEY root = c.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const HKEY other = c.allUsers ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  EXPECT_EQ(RegistryText(root, kUninstallKey, L"DisplayVersion"), Wide(VERSION));
  EXPECT_EQ(RegistryText(root, kUninstallKey, L"InstallLocation"), folder.wstring());
  EXPECT_FALSE(KeyExists(other, kUninstallKey));

  // The installed programs run from there.
  for (const std::string& name : names) {
    if (!name.ends_with(".exe")) continue;
    const fs::path out = work / (name + ".version.txt");
    const std::wstring command = L"\"" + (folder / name).wstring() + L"\" --version";
    EXPECT_EQ(RunCommand(command, out, 60), std::optional<int>(0)) << name;
    EXPECT_NE(quillon::test::ReadAll(out).find(VERSION), std::string::npos)
        << name << ": " << quillon::test::ReadAll(out);
  }

  // What the user made while using it.
  const std::vector<std::pair<fs::path, std::string>> userFiles = {
      {folder / "Brisolt.ini", "[STATS]\r\nBet=3\r\n"},
      {folder / "history.sqlite", std::string("SQLite format 3\0...", 19)},
      {folder / "references" / "logo.bmp", "BM not really a picture"},
  };
  if (c.userFilesInFolder) {
    for (const auto& [path, bytes] : userFiles) {
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << bytes;
    }
  }

  // The uninstaller copies itself aside and runs from there; it is done when it has removed
  // its own file.
  const std::optional<std::wstring> quiet =
      RegistryText(root, kUninstallKey, L"QuietUninstallString");
  ASSERT_TRUE(quiet.has_value());
  ASSERT_EQ(RunCommand(*quiet, log, 60), std::optional<int>(0)) << quillon::test::ReadAll(log);
  ASSERT_TRUE(WaitFor(180, [&] { return !fs::exists(folder / "Uninstall.exe"); }))
      << "the uninstaller did not finish";
  ASSERT_TRUE(WaitFor(60, [&] { return !KeyExists(root, kUninstallKey); }));

  for (const std::string& name : names) EXPECT_FALSE(fs::exists(folder / name)) << name;
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(KeyExists(root, L"Software\\Quillon"));
  if (c.userFilesInFolder) {
    for (const auto& [path, bytes] : userFiles) {
      EXPECT_EQ(quillon::test::ReadAll(path), bytes) << path.string();
    }
  } else {
    EXPECT_FALSE(fs::exists(folder)) << "an empty folder is removed";
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InstallerTest,
    ::testing::Values(InstallCase{"CurrentUserWithUserFiles", L"/CurrentUser", false, true},
                      InstallCase{"AllUsersNothingElse", L"/AllUsers", true, false}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

}  // namespace
