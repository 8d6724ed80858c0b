// quillon-history: what the hand history holds, for a person or for other programs.
#include <string>
#include <vector>

#include "cli/common/StandardOptions.h"
#include "cli/history/HistoryCommand.h"

int main(int argc, char** argv) {
  using namespace quillon;
  historycli::HistoryOptions options;
  std::string message;
  switch (historycli::ParseHistoryOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                          message)) {
    case historycli::ParseResult::kHelp:
      return cli::AnswerStandardOption(cli::StandardOption::kHelp, "quillon-history",
                                       historycli::HistoryUsage());
    case historycli::ParseResult::kVersion:
      return cli::AnswerStandardOption(cli::StandardOption::kVersion, "quillon-history",
                                       historycli::HistoryUsage());
    case historycli::ParseResult::kError:
      return cli::UsageError("quillon-history", message);
    case historycli::ParseResult::kRun:
      break;
  }
  return historycli::RunHistoryCommand(options, stdout, stderr);
}
