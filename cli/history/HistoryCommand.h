// quillon-history's command line and what each command prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillon::historycli {

enum class Command { kNone, kSessions, kSummary, kHands };
enum class Format { kText, kCsv, kJson };

struct HistoryOptions {
  Command command = Command::kNone;
  std::optional<std::string> history;  // --history FILE
  std::optional<std::int64_t> session;
  std::optional<std::string> since;
  bool mistakes = false;
  Format format = Format::kText;
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

ParseResult ParseHistoryOptions(const std::vector<std::string>& args, HistoryOptions& options,
                                std::string& message);

std::string HistoryUsage();

// Runs the command: output to `out`, messages to `err`. Exit status: 0, 1 when the history
// cannot be read, 2 for a value the history cannot take (a session it does not have, a time
// it cannot read).
int RunHistoryCommand(const HistoryOptions& options, std::FILE* out, std::FILE* err);

}  // namespace quillon::historycli
