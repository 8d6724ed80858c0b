#include "core/PayTable.h"

#include <charconv>
#include <vector>

#include "core/OutsideFile.h"
#include "core/TerminalText.h"

namespace quillon {
namespace {

constexpr int Index(HandCategory c) {
  return static_cast<int>(c);
}

const std::vector<PayTable>& Tables() {
  static const std::vector<PayTable> tables = [] {
    std::vector<PayTable> t;
    t.push_back({"full-pay", kFullPayPerCoin, kFullPayRoyalAtMax});
    // Four of a kind 17 instead of 20, and a natural royal of 750 per coin, 5000 in all
    // at five coins.
    PayTable seventeen{"17-7-5", kFullPayPerCoin, 5000};
    seventeen.perCoin[Index(HandCategory::kFourOfAKind)] = 17;
    seventeen.perCoin[Index(HandCategory::kNaturalRoyal)] = 750;
    t.push_back(seventeen);
    return t;
  }();
  return tables;
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\v\f");
  return s.substr(first, last - first + 1);
}

// before, the text (clipped) in double quotes, then after: what an error says of a word of
// the file. Built by appending, since GCC 12 warns falsely of an overlap (-Wrestrict, GCC
// bug 105329) where a short literal is put in front of a string.
std::string Quoting(std::string_view before, std::string_view text, std::string_view after) {
  std::string out(before);
  out += '"';
  out += Clipped(text);
  out += '"';
  out += after;
  return out;
}

// A whole non-negative decimal number no larger than `max`.
std::optional<std::int32_t> ParseAmount(std::string_view text, std::int32_t max) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::int64_t PayTable::Payout(HandCategory category, int bet) const {
  const int i = Index(category);
  if (i < 0 || i >= kCategoryCount || bet <= 0) return 0;
  if (category == HandCategory::kNaturalRoyal && bet == kMaxBet && naturalRoyalAtMax != 0) {
    return naturalRoyalAtMax;
  }
  return static_cast<std::int64_t>(perCoin[i]) * bet;
}

std::span<const PayTable> BuiltInPayTables() {
  return Tables();
}
const PayTable& FullPayTable() {
  return Tables().front();
}

const PayTable* FindBuiltInPayTable(std::string_view name) {
  for (const PayTable& t : Tables()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::optional<PayTableError> ParsePayTable(std::string_view text, PayTable& table) {
  PayTable read;
  int lineOf[kCategoryCount] = {};  // where each category was given, 0 = not yet
  int lineNumber = 0;
  const auto fail = [&lineNumber](std::string message) {
    return PayTableError{lineNumber, std::move(message)};
  };
  while (!text.empty()) {
    ++lineNumber;
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return fail("expected \"hand: payout\"");
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "name") {
      read.name = std::string(value);
      continue;
    }
    int category = -1;
    for (int c = 1; c < kCategoryCount; ++c) {
      if (key == CategoryLogName(static_cast<HandCategory>(c))) category = c;
    }
    if (category < 0) return fail(Quoting("unknown hand ", key, ""));
    if (lineOf[category] != 0) {
      return fail(Quoting("", key,
                          " given twice (first on line " + std::to_string(lineOf[category]) + ")"));
    }
    lineOf[category] = lineNumber;
    const bool royal = category == Index(HandCategory::kNaturalRoyal);
    const auto space = value.find_first_of(" \t");
    const std::string_view first = value.substr(0, space);
    const std::string_view second =
        space == std::string_view::npos ? std::string_view{} : Trim(value.substr(space));
    const auto perCoin = ParseAmount(first, kMaxPerCoin);
    if (!perCoin) {
      return fail(Quoting("payout ", first,
                          " is not a whole number from 0 to " + std::to_string(kMaxPerCoin)));
    }
    read.perCoin[category] = *perCoin;
    if (!second.empty()) {
      if (!royal) return fail("only the natural royal flush has a total at five coins");
      const auto atMax = ParseAmount(second, kMaxRoyalAtMax);
      if (!atMax) {
        return fail(Quoting("total at five coins ", second,
                            " is not a whole number from 0 to " +
                                std::to_string(kMaxRoyalAtMax)));
      }
      read.naturalRoyalAtMax = *atMax;
    }
  }
  ++lineNumber;                                    // what is missing is reported just past the end
  for (int c = kCategoryCount - 1; c >= 1; --c) {  // in the order of the file form
    const char* name = CategoryLogName(static_cast<HandCategory>(c));
    if (lineOf[c] == 0) return fail(std::string("no payout for \"") + name + "\"");
  }
  for (int c = 2; c < kCategoryCount; ++c) {
    if (read.perCoin[c] < read.perCoin[c - 1]) {
      lineNumber = lineOf[c];
      return fail(std::string("\"") + CategoryLogName(static_cast<HandCategory>(c)) +
                  "\" pays less than \"" + CategoryLogName(static_cast<HandCategory>(c - 1)) +
                  "\"");
    }
  }
  const std::int64_t fiveOfAKindAtMax =
      std::int64_t{kMaxBet} * read.perCoin[Index(HandCategory::kFiveOfAKind)];
  if (read.naturalRoyalAtMax != 0 && read.naturalRoyalAtMax < fiveOfAKindAtMax) {
    lineNumber = lineOf[Index(HandCategory::kNaturalRoyal)];
    return fail("the natural royal flush's total at five coins is below five of a kind's");
  }
  table = std::move(read);
  return std::nullopt;
}

bool LoadPayTable(const std::string& nameOrPath, PayTable& table, std::string& error) {
  if (const PayTable* builtIn = FindBuiltInPayTable(nameOrPath)) {
    table = *builtIn;
    return true;
  }
  std::string text, why;
  switch (ReadTextFile(nameOrPath, kPayTableFileLimit, text, why)) {
    case FileReadStatus::kOk:
      break;
    case FileReadStatus::kMissing:
      error = Quoting("unknown pay table ", nameOrPath,
                      " (neither a built-in name nor a readable file)");
      return false;
    default:
      error = nameOrPath + ": " + why;
      return false;
  }
  PayTable read;
  if (const auto e = ParsePayTable(text, read)) {
    error = nameOrPath + ": line " + std::to_string(e->line) + ": " + e->message;
    return false;
  }
  if (read.name.empty()) read.name = nameOrPath;
  table = std::move(read);
  return true;
}

std::string FormatPayTable(const PayTable& table) {
  std::string text = "name: " + table.name + "\n";
  for (int c = kCategoryCount - 1; c >= 1; --c) {
    text += CategoryLogName(static_cast<HandCategory>(c));
    text += ": " + std::to_string(table.perCoin[c]);
    if (c == Index(HandCategory::kNaturalRoyal) && table.naturalRoyalAtMax != 0) {
      (text += ' ') += std::to_string(table.naturalRoyalAtMax);
    }
    text += "\n";
  }
  return text;
}

}  // namespace quillon
