// The options every Quillon program answers the same way: --help (-h) prints the program's
// usage text, --version (-V) prints a line with the program's name and version and a line
// with its licence, and a usage error is one line on stderr, a hint to --help and exit
// status 2.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillon::cli {

inline constexpr int kExitUsage = 2;

enum class StandardOption { kNone, kHelp, kVersion };

// Which standard option arg is, if any.
StandardOption ClassifyStandardOption(std::string_view arg);

// "quillon-hold 0.1"
std::string VersionLine(std::string_view program);
// "Licence: MIT"
std::string LicenceLine();

// Prints the usage text or the version line for option to out; returns the exit status (0,
// or 1 when out cannot be written). option must not be kNone.
int AnswerStandardOption(StandardOption option, std::string_view program, std::string_view usage,
                         std::FILE* out = stdout);

// Writes "<program>: <message>" and "Try '<program> --help' for more information." to err
// and returns kExitUsage.
int UsageError(std::string_view program, std::string_view message, std::FILE* err = stderr);

}  // namespace quillon::cli
