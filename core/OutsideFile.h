// The one way every program and the window read a file that comes from outside: pay tables,
// answers, settings, deals, art and reference pictures. Whatever the path names, the read
// never blocks (a FIFO or a device is refused on the open descriptor, without a read),
// never holds more than the limit of its kind of file, and says in a few words what was
// wrong, for a message that puts the file's name in front of them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quillon {

// The limits, one per kind of file. Each is far above what a real file of its kind holds;
// a larger file is refused before any of it is read.
inline constexpr std::size_t kPayTableFileLimit = 64 * 1024;
inline constexpr std::size_t kAnswersFileLimit = 1024 * 1024;
inline constexpr std::size_t kSettingsFileLimit = 1024 * 1024;
inline constexpr std::size_t kDealsFileLimit = 4 * 1024 * 1024;
inline constexpr std::size_t kArtFileLimit = 1024 * 1024;
inline constexpr std::size_t kReferenceFileLimit = 1024 * 1024;

enum class FileReadStatus {
  kOk,
  kMissing,     // nothing at the path
  kDirectory,   // "is a directory"
  kNotRegular,  // a FIFO, a socket, a device: "is not a regular file"
  kTooLarge,    // "is larger than N bytes"
  kUnreadable,  // permissions, an I/O error: "cannot be read: <reason>"
  kNotText,     // a text file holding a NUL byte: "line N: holds a NUL byte, ..."
};

// Reads the whole of the regular file at path, at most maxBytes bytes, into bytes. On any
// other outcome, bytes is left empty and why holds the reason in words that follow the
// file's name: "is a directory", "is not a regular file", "is larger than 65536 bytes",
// "does not exist", "cannot be read: Permission denied".
FileReadStatus ReadOutsideFile(const std::filesystem::path& path, std::size_t maxBytes,
                               std::string& bytes, std::string& why);

// A text file: as ReadOutsideFile, then a UTF-8 byte-order mark at its start is dropped and
// a NUL byte anywhere is refused (kNotText, why "line 3: holds a NUL byte, so it is not a
// text file"), since no text format of ours has one.
FileReadStatus ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text, std::string& why);

#ifdef _WIN32
// Windows' own words for a GetLastError() code, without the closing full stop:
// "Access is denied".
std::string SystemErrorText(unsigned long code);
#endif

}  // namespace quillon
