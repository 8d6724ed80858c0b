#include "cli/common/StandardOptions.h"

#include "cli/common/Version.h"
#include "core/TerminalText.h"

namespace quillon::cli {

StandardOption ClassifyStandardOption(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return StandardOption::kHelp;
  if (arg == "--version" || arg == "-V") return StandardOption::kVersion;
  return StandardOption::kNone;
}

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += kQuillonVersion;
  return line;
}

std::string LicenceLine() {
  return std::string("Licence: ") + kQuillonLicence;
}

int AnswerStandardOption(StandardOption option, std::string_view program, std::string_view usage,
                         std::FILE* out) {
  std::string text =
      option == StandardOption::kVersion ? VersionLine(program) + '\n' + LicenceLine() + '\n'
                                         : std::string(usage);
  const bool ok =
      std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  return ok ? 0 : 1;
}

int UsageError(std::string_view program, std::string_view message, std::FILE* err) {
  // The message often quotes what was typed: nothing of it reaches the terminal raw.
  const std::string p(program);
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", p.c_str(),
               Printable(message).c_str(), p.c_str());
  return kExitUsage;
}

}  // namespace quillon::cli
