#include "window/WindowMessages.h"

namespace quillon {

std::string SaveErrorMessage(const std::string& file, const std::string& reason) {
  return "The options could not be saved to\n" + file + "\n\n" + reason +
         ".\n\nThey stay in effect until Quillon exits.";
}

std::string PayTableErrorMessage(const std::string& table, const std::string& reason) {
  return "The pay table \"" + table + "\" cannot be used:\n" + reason +
         ".\n\nThe best-value advice uses full-pay until another pay table is chosen in "
         "Options.";
}

std::optional<std::string> PayTableProblemNotice::Next(const std::string& problem) {
  if (problem.empty() || problem == told_) return std::nullopt;
  told_ = problem;
  return problem;
}

}  // namespace quillon
