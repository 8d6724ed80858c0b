#include "core/HoldValues.h"

#include <bit>
#include <cstdint>

#include "core/HandRank.h"

namespace quillon {
namespace {

// C(n, k) for n up to the deck size and k up to a hand.
constexpr auto kBinomial = [] {
  std::array<std::array<std::uint32_t, kHandSize + 1>, kDeckCards + 1> b{};
  for (int n = 0; n <= kDeckCards; ++n) {
    b[n][0] = 1;
    for (int k = 1; k <= kHandSize; ++k) b[n][k] = n == 0 ? 0 : b[n - 1][k - 1] + b[n - 1][k];
  }
  return b;
}();

constexpr std::int64_t kDrawsByDiscards[kHandSize + 1] = {1, 48, 1128, 17296, 194580, 1712304};

// A common multiple of all the draw counts: totals[h] * kScaleOf[h] compares the
// expected values of holds of any size in whole numbers (at most C(48,5) * 1000000 *
// 8561520 / 1712304, far inside 64 bits).
constexpr std::int64_t kCommonDraws = 8561520;
constexpr auto kScaleOf = [] {
  std::array<std::int64_t, kHoldCount> scale{};
  for (unsigned h = 0; h < kHoldCount; ++h) {
    scale[h] = kCommonDraws / kDrawsByDiscards[kHandSize - std::popcount(h)];
  }
  return scale;
}();

constexpr unsigned Reversed(unsigned m) {
  unsigned r = 0;
  for (int i = 0; i < kHandSize; ++i) r |= ((m >> i) & 1u) << (kHandSize - 1 - i);
  return r;
}

// Cards in a set of positions, and its highest position.
constexpr auto kSizeOf = [] {
  std::array<std::uint8_t, kHoldCount> n{};
  for (unsigned p = 0; p < kHoldCount; ++p) n[p] = static_cast<std::uint8_t>(std::popcount(p));
  return n;
}();
constexpr auto kTopOf = [] {
  std::array<std::uint8_t, kHoldCount> n{};
  for (unsigned p = 1; p < kHoldCount; ++p) n[p] = static_cast<std::uint8_t>(std::bit_width(p) - 1);
  return n;
}();

// All holds, the one the tie rule prefers first: more cards held, then marks read from
// slot 0 with 1 before 0.
constexpr auto kTieOrder = [] {
  std::array<HoldMask, kHoldCount> order{};
  int n = 0;
  for (int held = kHandSize; held >= 0; --held) {
    for (int r = kHoldCount - 1; r >= 0; --r) {
      const unsigned m = Reversed(static_cast<unsigned>(r));
      if (std::popcount(m) == held) order[n++] = static_cast<HoldMask>(m);
    }
  }
  return order;
}();

}  // namespace

bool NextColexSet(std::uint8_t* c, int k, int limit) {
  for (int i = 0; i < k; ++i) {
    const int next = i + 1 < k ? c[i + 1] : limit;
    if (c[i] + 1 < next) {
      ++c[i];
      for (int j = 0; j < i; ++j) c[j] = static_cast<std::uint8_t>(j);
      return true;
    }
  }
  return false;
}

const std::vector<std::uint8_t>& AllHandCategories() {
  static const std::vector<std::uint8_t> categories = [] {
    std::vector<std::uint8_t> cat(kAllDeals);
    std::size_t f = 0;
    std::uint8_t h[kHandSize];
    // Nested loops walk the hands in colex order, so the index is a plain counter.
    for (h[4] = 4; h[4] < kDeckCards; ++h[4])
      for (h[3] = 3; h[3] < h[4]; ++h[3])
        for (h[2] = 2; h[2] < h[3]; ++h[2])
          for (h[1] = 1; h[1] < h[2]; ++h[1])
            for (h[0] = 0; h[0] < h[1]; ++h[0]) {
              cat[f++] = static_cast<std::uint8_t>(RankHand(std::span<const std::uint8_t, 5>(h)));
            }
    return cat;
  }();
  return categories;
}

std::int64_t HoldAdvice::Draws(HoldMask hold) {
  return kDrawsByDiscards[kHandSize - std::popcount(static_cast<unsigned>(hold & 31))];
}

double HoldAdvice::Value(HoldMask hold) const {
  return static_cast<double>(totals[hold & 31]) / static_cast<double>(Draws(hold)) / bet;
}

bool HoldAdvice::Better(HoldMask a, HoldMask b) const {
  a &= 31;
  b &= 31;
  const std::int64_t va = totals[a] * kScaleOf[a];
  const std::int64_t vb = totals[b] * kScaleOf[b];
  if (va != vb) return va > vb;
  const int ka = std::popcount(static_cast<unsigned>(a)),
            kb = std::popcount(static_cast<unsigned>(b));
  if (ka != kb) return ka > kb;
  // Slot 0 is the first mark read, so compare the masks with their bits reversed.
  return Reversed(a) > Reversed(b);
}

HoldMask HoldAdvice::ChooseBest(const std::array<std::int64_t, kHoldCount>& totals) {
  // Holds in the tie rule's order, so that only a strictly higher value replaces the best.
  HoldMask best = kTieOrder[0];
  std::int64_t bestValue = totals[best] * kScaleOf[best];
  for (int i = 1; i < kHoldCount; ++i) {
    const HoldMask h = kTieOrder[i];
    const std::int64_t value = totals[h] * kScaleOf[h];
    if (value > bestValue) {
      best = h;
      bestValue = value;
    }
  }
  return best;
}

std::uint32_t HoldValueTable::SubsetIndex(std::span<const std::uint8_t> ascending) {
  std::uint32_t index = 0;
  for (std::size_t i = 0; i < ascending.size(); ++i) index += kBinomial[ascending[i]][i + 1];
  return index;
}

void HoldValueTable::SubsetIndexes(const std::uint8_t* ascending, std::uint32_t* index) {
  index[0] = 0;
  for (unsigned p = 1; p < kHoldCount; ++p) {
    const int top = kTopOf[p];
    index[p] = index[p & ~(1u << top)] + kBinomial[ascending[top]][kSizeOf[p]];
  }
}

namespace {

// Calls add(fourSetIndex, handIndex) for each of the five four-card sets of every hand.
template <class Add>
void ForEachHandFourSet(Add add) {
  std::uint32_t f = 0;
  for (int c5 = 4; c5 < kDeckCards; ++c5) {
    const std::uint32_t b5 = kBinomial[c5][4];
    for (int c4 = 3; c4 < c5; ++c4) {
      const std::uint32_t b4 = kBinomial[c4][3], b44 = kBinomial[c4][4];
      for (int c3 = 2; c3 < c4; ++c3) {
        const std::uint32_t b3 = kBinomial[c3][2], b33 = kBinomial[c3][3];
        for (int c2 = 1; c2 < c3; ++c2) {
          const std::uint32_t b2 = kBinomial[c2][1], b22 = kBinomial[c2][2];
          for (int c1 = 0; c1 < c2; ++c1, ++f) {
            const std::uint32_t b1 = c1;  // C(c1, 1)
            add(b2 + b3 + b4 + b5, f);
            add(b1 + b3 + b4 + b5, f);
            add(b1 + b22 + b4 + b5, f);
            add(b1 + b22 + b33 + b5, f);
            add(b1 + b22 + b33 + b44, f);
          }
        }
      }
    }
  }
}

// Rows of `width` values for the sets of k cards from those of k + 1: a hand containing a
// k-card set contains 5 - k of the (k+1)-card sets above it, so their sum counts it 5 - k
// times.
template <class Upper, class Lower>
void SumDown(const std::vector<Upper>& upper, std::vector<Lower>& lower, int k, int width) {
  lower.assign(std::size_t{kBinomial[kDeckCards][k]} * width, 0);
  std::uint8_t c[kHandSize] = {0, 1, 2, 3, 4};
  std::size_t g = 0;
  do {
    const Upper* row = &upper[g++ * width];
    for (int drop = 0; drop <= k; ++drop) {
      std::uint32_t index = 0;
      for (int i = 0, pos = 1; i <= k; ++i) {
        if (i != drop) index += kBinomial[c[i]][pos++];
      }
      Lower* out = &lower[std::size_t{index} * width];
      for (int w = 0; w < width; ++w) out[w] += row[w];
    }
  } while (NextColexSet(c, k + 1));
  for (Lower& v : lower) v /= static_cast<Lower>(kHandSize - k);
}

}  // namespace

HoldValueTable::HoldValueTable(const PayTable& table, int bet)
    : table_(table), bet_(bet), categories_(&AllHandCategories()) {
  for (int c = 0; c < kCategoryCount; ++c) {
    payout_[c] = table_.Payout(static_cast<HandCategory>(c), bet_);
  }
  // Four-card sets: each hand adds its payout to the five sets it contains.
  static_assert(std::int64_t{49} * kMaxRoyalAtMax <= INT32_MAX);
  const std::vector<std::uint8_t>& cat = *categories_;
  sums4_.assign(kBinomial[kDeckCards][4], 0);
  ForEachHandFourSet([&](std::uint32_t set, std::uint32_t hand) {
    sums4_[set] += static_cast<std::int32_t>(payout_[cat[hand]]);
  });
  SumDown(sums4_, sums_[3], 3, 1);
  for (int k = 2; k >= 0; --k) SumDown(sums_[k + 1], sums_[k], k, 1);
}

CategoryCountTable::CategoryCountTable() : categories_(&AllHandCategories()) {
  const std::vector<std::uint8_t>& cat = *categories_;
  counts4_.assign(std::size_t{kBinomial[kDeckCards][4]} * kCategoryCount, 0);
  ForEachHandFourSet([&](std::uint32_t set, std::uint32_t hand) {
    ++counts4_[std::size_t{set} * kCategoryCount + cat[hand]];
  });
  SumDown(counts4_, counts_[3], 3, kCategoryCount);
  for (int k = 2; k >= 0; --k) SumDown(counts_[k + 1], counts_[k], k, kCategoryCount);
}

void CategoryCountTable::add(int size, std::uint32_t colexIndex, int sign,
                             std::array<std::int64_t, kCategoryCount>& counts) const {
  if (size == kHandSize) {
    counts[(*categories_)[colexIndex]] += sign;
    return;
  }
  const std::size_t at = std::size_t{colexIndex} * kCategoryCount;
  if (size == 4) {
    for (int c = 0; c < kCategoryCount; ++c) counts[c] += sign * counts4_[at + c];
  } else {
    for (int c = 0; c < kCategoryCount; ++c)
      counts[c] += sign * std::int64_t{counts_[size][at + c]};
  }
}

std::size_t CategoryCountTable::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + counts4_.capacity();
  for (const auto& c : counts_) bytes += c.capacity() * sizeof(std::uint32_t);
  return bytes;
}

bool HoldValueTable::advise(std::span<const std::uint8_t, kHandSize> cards,
                            HoldAdvice& advice) const {
  // Sort the cards, remembering each one's slot.
  std::uint8_t card[kHandSize], slot[kHandSize];
  for (int i = 0; i < kHandSize; ++i) {
    if (cards[i] >= kDeckCards) return false;
    int j = i;
    for (; j > 0 && card[j - 1] > cards[i]; --j) {
      card[j] = card[j - 1];
      slot[j] = slot[j - 1];
    }
    card[j] = cards[i];
    slot[j] = static_cast<std::uint8_t>(i);
  }
  for (int i = 1; i < kHandSize; ++i) {
    if (card[i] == card[i - 1]) return false;
  }

  // p: a set of sorted positions. Its colex index grows from the set without its top card.
  std::uint32_t index[kHoldCount];
  SubsetIndexes(card, index);
  std::int64_t sum[kHoldCount];
  std::uint8_t slots[kHoldCount];
  sum[0] = sums_[0][0];
  slots[0] = 0;
  for (unsigned p = 1; p < kHoldCount; ++p) {
    const int top = kTopOf[p];
    const int k = kSizeOf[p];
    slots[p] = static_cast<std::uint8_t>(slots[p & ~(1u << top)] | (1u << slot[top]));
    sum[p] = k == kHandSize ? payout_[(*categories_)[index[p]]]
             : k == 4       ? sums4_[index[p]]
                            : sums_[k][index[p]];
  }
  // Hands containing the held set and none of the others: alternate over the supersets.
  for (unsigned bit = 1; bit < kHoldCount; bit <<= 1) {
    for (unsigned p = 0; p < kHoldCount; ++p) {
      if ((p & bit) == 0) sum[p] -= sum[p | bit];
    }
  }
  advice.bet = bet_;
  for (unsigned p = 0; p < kHoldCount; ++p) advice.totals[slots[p]] = sum[p];
  advice.best = HoldAdvice::ChooseBest(advice.totals);
  return true;
}

bool SnapshotCards(const GameSnapshot& hand, std::array<std::uint8_t, kHandSize>& cards) {
  for (int i = 0; i < kHandSize; ++i) {
    const CardSlot& s = hand.slots[i];
    if (s.present == 0) return false;
    const bool joker = s.rankIndex == kJokerRank;
    if (!joker && (s.rankIndex < 0 || s.rankIndex >= 13 || s.suitIndex < 0 || s.suitIndex >= 4)) {
      return false;
    }
    cards[i] = static_cast<std::uint8_t>(CardIndex(s.rankIndex, s.suitIndex));
    for (int j = 0; j < i; ++j) {
      if (cards[j] == cards[i]) return false;
    }
  }
  return true;
}

bool HoldValueTable::advise(const GameSnapshot& hand, HoldAdvice& advice) const {
  std::array<std::uint8_t, kHandSize> cards;
  return SnapshotCards(hand, cards) &&
         advise(std::span<const std::uint8_t, kHandSize>(cards), advice);
}

std::size_t HoldValueTable::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + categories_->capacity();
  for (const auto& s : sums_) bytes += s.capacity() * sizeof(std::int64_t);
  bytes += sums4_.capacity() * sizeof(std::int32_t);
  return bytes;
}

}  // namespace quillon
