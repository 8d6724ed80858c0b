// The settings file "Brisolt.ini", and loading and saving the Settings record through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace quillon {

// Accessor for one settings file. Construction reads the file once; writes collect in
// memory and reach the disk only through Flush, in one atomic replacement.
class CConfig {
 public:
  // Reads the file at path once (settings/SettingsLocation.h chooses the program's).
  explicit CConfig(std::filesystem::path path);
  // A document held only in memory (Flush fails); for checking the rules on any text.
  static CConfig FromText(std::string_view text);

  std::string Text() const { return ini_.Text(); }
  // Why the file that is there could not be read ("is a directory", "is larger than N
  // bytes", ...); empty when it was read or there is none.
  const std::string& readError() const { return readError_; }

  std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t def) const;
  // "SoundFile:" in "SOUND", or "Brisolt.wav" when the key is absent.
  std::string ReadSoundFile() const;
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

  void WriteInt(std::string_view section, std::string_view key, std::int32_t value);
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Replaces the file with the edited document: a side file beside it ("Brisolt.ini.tmp",
  // reused by the next save when one is cut short) is written, synced and renamed over it,
  // so the file is always either the old or the new one.
  // False, with the file untouched, when it cannot be written, or when it exists but could
  // not be read (writing then would throw away what it holds); reason then says why.
  bool Flush(std::string* reason = nullptr);

  // The settings file of a program without the toolkit: ChooseSettingsFile over the
  // executable's own folder and the user's folders; "Brisolt.ini" in the current folder when
  // the executable's path cannot be read.
  static std::filesystem::path DefaultPath();

 private:
  CConfig(std::filesystem::path path, IniFile ini) : path_(std::move(path)), ini_(std::move(ini)) {}

  std::filesystem::path path_;
  IniFile ini_;
  std::string readError_;  // empty: the file was read, or it did not exist
};

// Reads every key of config into settings (absent keys give the defaults) and applies the
// load rules; writes every key of settings into config, in the file's order.
void ReadSettings(const CConfig& config, Settings& settings);
void WriteSettings(CConfig& config, const Settings& settings);

// Reads every key into settings (absent keys give the defaults), then applies the load
// rules: PlaySpeed outside 0..10000 becomes 500, the on/off keys become 0 or 1, a BetValue
// outside -1..5 becomes -1 and a PlayTime that is not one of the dialog's choices becomes 0,
// and a PlayTime above 0 forces AlwaysPlayAgain to 1. In the section "STRATEGY", "Strategy:"
// other than rules or best reads as rules and an empty "PayTable:" as full-pay (whether a
// table name or file is usable is decided where it is used). A missing file gives the
// defaults; so does a file that is there but cannot be read (a directory, a FIFO, far too
// large), and then the result is false and problem, when given, says why.
bool LoadSettings(Settings& settings, const std::filesystem::path& path,
                  std::string* problem = nullptr);

// Writes all nine keys, creating the file's folder (mode 0700) when it is missing; false when
// the file could not be written, with reason saying why (the caller's record keeps its values
// either way).
bool SaveSettings(const Settings& settings, const std::filesystem::path& path,
                  std::string* reason = nullptr);

}  // namespace quillon
