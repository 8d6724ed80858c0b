// A small INI document that edits a settings file in place, the way the Windows
// private-profile functions do: sections and keys match without regard to ASCII case,
// the first matching section and key win, values are trimmed, and everything the program
// does not write (unknown sections, keys, comments, blank lines, line endings) is kept
// byte for byte. No Qt: the settings file is outside input and gets a fuzz target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string_view text);

  // The value of key in section, trimmed of blanks; nullopt when either is absent.
  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
  // The value read as a signed decimal number: optional blanks, an optional sign and the
  // leading digits (none give 0; too many saturate); def when the key is absent.
  std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t def) const;

  // Sets key in section to value. An existing entry is rewritten in place (left alone when
  // its value already equals value); a new key goes after the last entry of its section; a
  // missing section is appended at the end. A value is one line: it ends at the first line
  // break or NUL, so a value can never add lines of its own to the file.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, std::int32_t value);

  // The whole document as it would be written.
  std::string Text() const;

  static std::int32_t ParseInt(std::string_view text);

 private:
  struct Line {
    std::string body;  // without its line break
    std::string eol;   // "\n", "\r\n" or empty for an unterminated last line
  };
  // Index of the header line of the first section named section, or npos.
  std::size_t FindSection(std::string_view section) const;
  // End of the section whose header is at header: index of the next header or size().
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  std::string DefaultEol() const;

  std::vector<Line> lines_;
};

}  // namespace quillon
