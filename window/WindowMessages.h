// The messages the assistant window puts before the user, and the rule that a pay table
// problem is told once.
#pragma once

#include <optional>
#include <string>

namespace quillon {

inline constexpr char kWindowCaption[] = "Quillon 2.1 - Lumo Version";
inline constexpr char kMessageTitle[] = "Quillon";

// After OK in Options when the settings file could not be written (file, reason).
std::string SaveErrorMessage(const std::string& file, const std::string& reason);
// When the pay table chosen for the best-value advice cannot be used (its name, reason).
std::string PayTableErrorMessage(const std::string& table, const std::string& reason);

// Tells each pay table problem once: the same problem again (the same settings applied
// again) is not told, a different one is.
class PayTableProblemNotice {
 public:
  // The problem to tell now, if any; `problem` empty means the table is used.
  std::optional<std::string> Next(const std::string& problem);

 private:
  std::string told_;
};

}  // namespace quillon
