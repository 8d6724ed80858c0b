// The practice table's hand log as tests read it back: one JSON object per finished hand.
#pragma once

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace quillon::test {

struct LoggedHand {
  int hand = 0;
  int bet = 0;
  std::vector<std::string> dealt;  // five cards in the table's notation ("Kh", "Jk")
  std::vector<int> held;           // five 0/1 marks
  std::vector<std::string> final;  // five cards after the draw
  long long payout = 0;
  long long tokens = 0;
};

// One line of the log; nothing for a line that is not a whole hand (for instance one that
// the table is still writing).
inline std::optional<LoggedHand> ParseHandLogLine(const std::string& line) {
  static const std::regex pattern(
      R"re(\{"hand":(\d+),"bet":(\d+),"dealt":\[([^\]]*)\],"held":\[([^\]]*)\],.*"payout":(\d+),"tokens":(\d+)\})re");
  static const std::regex item("\"([^\"]*)\"");
  std::smatch m;
  if (!std::regex_match(line, m, pattern)) return std::nullopt;
  LoggedHand h;
  h.hand = std::stoi(m[1]);
  h.bet = std::stoi(m[2]);
  const std::string dealt = m[3];
  for (auto it = std::sregex_iterator(dealt.begin(), dealt.end(), item);
       it != std::sregex_iterator(); ++it) {
    h.dealt.push_back((*it)[1]);
  }
  for (char c : std::string(m[4])) {
    if (c == '0' || c == '1') h.held.push_back(c - '0');
  }
  static const std::regex finalCards(R"re("final":\[([^\]]*)\])re");
  std::smatch f;
  if (std::regex_search(line, f, finalCards)) {
    const std::string cards = f[1];
    for (auto it = std::sregex_iterator(cards.begin(), cards.end(), item);
         it != std::sregex_iterator(); ++it) {
      h.final.push_back((*it)[1]);
    }
  }
  h.payout = std::stoll(m[5]);
  h.tokens = std::stoll(m[6]);
  return h;
}

// Every hand of the log at `path`; the lines that are not a whole hand go to `rest` when it
// is given.
inline std::vector<LoggedHand> ReadHandLog(const std::string& path,
                                           std::vector<std::string>* rest = nullptr) {
  std::vector<LoggedHand> hands;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (std::optional<LoggedHand> h = ParseHandLogLine(line)) {
      hands.push_back(std::move(*h));
    } else if (rest != nullptr) {
      rest->push_back(line);
    }
  }
  return hands;
}

}  // namespace quillon::test
