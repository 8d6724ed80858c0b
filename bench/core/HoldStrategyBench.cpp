// HoldStrategy::evaluate over every five-card hand of the 53-card deck.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/HoldStrategy.h"

namespace quillon {
namespace {

constexpr int kDeckSize = 53;
constexpr std::int64_t kAllHands = 2869685;  // C(53, 5)

struct Deck {
  std::array<CardSlot, kDeckSize> cards;
  std::vector<std::array<std::uint8_t, kHandSize>> hands;  // every 5 of 53, as deck indexes

  Deck() {
    for (int i = 0; i < 52; ++i) SetCard(cards[i], i / 4, i % 4, false);
    SetCard(cards[52], kJokerRank, kJokerSuit, false);
    hands.reserve(kAllHands);
    for (int a = 0; a < kDeckSize; ++a)
      for (int b = a + 1; b < kDeckSize; ++b)
        for (int c = b + 1; c < kDeckSize; ++c)
          for (int d = c + 1; d < kDeckSize; ++d)
            for (int e = d + 1; e < kDeckSize; ++e)
              hands.push_back({std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d),
                               std::uint8_t(e)});
  }

  GameSnapshot snapshot(const std::array<std::uint8_t, kHandSize>& hand) const {
    GameSnapshot s;
    for (int i = 0; i < kHandSize; ++i) s.slots[i] = cards[hand[i]];
    return s;
  }
};

const Deck& TheDeck() {
  static const Deck deck;
  return deck;
}

void SetPerHand(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kAllHands);
  state.counters["per_hand"] = benchmark::Counter(
      static_cast<double>(kAllHands),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Building each snapshot from the deck, evaluating it, summing the codes.
void BM_EvaluateEveryHand(benchmark::State& state) {
  const Deck& deck = TheDeck();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& hand : deck.hands) {
      GameSnapshot s = deck.snapshot(hand);
      sum += HoldStrategy::evaluate(s);
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerHand(state);
}
BENCHMARK(BM_EvaluateEveryHand)->Unit(benchmark::kMillisecond);

// The same loop without evaluate: what building the snapshots costs on its own.
void BM_BuildEveryHandOnly(benchmark::State& state) {
  const Deck& deck = TheDeck();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& hand : deck.hands) {
      GameSnapshot s = deck.snapshot(hand);
      benchmark::DoNotOptimize(s);
      sum += s.slots[4].rankIndex;
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerHand(state);
}
BENCHMARK(BM_BuildEveryHandOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
