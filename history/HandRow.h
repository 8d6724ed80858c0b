// The rows of the hand history as the programs write and read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::history {

// Who chose the hold a hand was drawn with.
inline constexpr const char* kChooserAutoplay = "autoplay";
inline constexpr const char* kChooserPerson = "person";

// One run of a program that records.
struct SessionRow {
  std::int64_t id = 0;
  std::string started;                      // UTC, "YYYY-MM-DD HH:MM:SS"
  std::optional<std::string> ended;         // none while running, or when the program was killed
  std::string program;                      // "quillon-play", "quillon-watch", "quillon"
  std::string payTable;                     // the pay table the values are computed for
  std::string strategy;                     // "rules" or "best"
  std::optional<std::int32_t> playSpeedMs;  // autoplay's pause between actions; none: no autoplay
};

// One hand. Cards are written in the table's notation, five separated by spaces, "--" for a
// position not read ("As Kd -- 9c Jk"); holds as five marks from the leftmost card
// ("10010"). Values are expected payouts in tokens at the hand's bet.
struct HandRow {
  std::int64_t id = 0;
  std::int64_t session = 0;
  std::string time;  // UTC, "YYYY-MM-DD HH:MM:SS": when the hand's end was seen (or it was lost)
  bool complete = false;  // the screen after the draw was seen
  std::optional<std::int32_t> bet;
  std::optional<std::int32_t> tokensBefore;  // on the dealt screen, the bet already paid
  std::optional<std::int32_t> tokensAfter;   // after the draw, the payout added
  std::string dealt;
  std::string held;  // the HELD marks read last before the draw (of an incomplete hand: last read)
  std::optional<std::string> final;      // complete hands only
  std::optional<std::string> category;   // of the final cards, as the hand log names it
  std::optional<std::int64_t> payout;    // tokens after minus tokens before, when both were read
  std::string chooser;                   // kChooserAutoplay or kChooserPerson
  std::optional<std::string> rulesHold;  // the fixed rules' hold for the dealt cards
  std::optional<std::string> bestHold;   // the hold of best expected value
  std::optional<double> bestValue;
  std::optional<double> madeValue;   // of the hold the draw was made with (complete hands)
  std::optional<double> rulesValue;  // of the rules' hold (schema version 2 on)
  std::optional<double> cost;        // bestValue - madeValue; exactly 0 for an equal hold
};

}  // namespace quillon::history
