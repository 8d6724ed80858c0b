#include "control/HoldAdvisor.h"

#include <algorithm>
#include <cstdio>

#include "core/CardNotation.h"
#include "core/HoldStrategy.h"

namespace quillon {

HoldAdvisor::~HoldAdvisor() {
  {
    const std::lock_guard lock(mutex_);
    onReady_ = nullptr;
  }
  WaitUntilBuilt();
}

void HoldAdvisor::WaitUntilBuilt() {
  std::vector<std::thread> builders;
  {
    const std::lock_guard lock(mutex_);
    builders.swap(builders_);
    for (std::thread& t : finished_) builders.push_back(std::move(t));
    finished_.clear();
  }
  for (std::thread& t : builders) t.join();
}

void HoldAdvisor::JoinFinishedBuilders() {
  std::vector<std::thread> finished;
  {
    const std::lock_guard lock(mutex_);
    finished.swap(finished_);
  }
  for (std::thread& t : finished) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // called from its own ready callback; it ends on its own
    } else {
      t.join();  // done with its work: at most the ready callback is still returning
    }
  }
}

void HoldAdvisor::RetireThisBuilder() {
  const auto self = std::find_if(builders_.begin(), builders_.end(), [](const std::thread& t) {
    return t.get_id() == std::this_thread::get_id();
  });
  if (self == builders_.end()) return;  // being waited for already
  finished_.push_back(std::move(*self));
  builders_.erase(self);
}

void HoldAdvisor::SetOnReady(std::function<void()> onReady) {
  const std::lock_guard lock(mutex_);
  onReady_ = std::move(onReady);
}

std::shared_ptr<const HoldAdvisor::Tables> HoldAdvisor::Build(const std::string& payTable) {
  auto tables = std::make_shared<Tables>();
  tables->requested = payTable;
  if (!LoadPayTable(payTable, tables->table, tables->error)) tables->table = FullPayTable();
  const PayTable& t = tables->table;
  tables->atMax = std::make_unique<HoldValueTable>(t, kMaxBet);
  const std::int64_t royal = t.perCoin[static_cast<int>(HandCategory::kNaturalRoyal)];
  if (t.naturalRoyalAtMax != 0 && t.naturalRoyalAtMax != royal * kMaxBet) {
    // Below five coins every payout is the bet times the same figure, so one table
    // serves the bets 1 to 4.
    tables->belowMax = std::make_unique<HoldValueTable>(t, 1);
  }
  return tables;
}

void HoldAdvisor::Configure(const Settings& settings) {
  JoinFinishedBuilders();  // each pay-table change would otherwise keep a spent thread
  const std::lock_guard lock(mutex_);
  best_ = settings.Strategy == "best";
  wanted_ = settings.PayTable;
  if (!best_) return;
  if (tables_ != nullptr && tables_->requested == wanted_) {
    // Back to the table already built: a build for another one still running is dropped.
    ++generation_;
    building_.clear();
    return;
  }
  if (!builders_.empty() && building_ == wanted_) return;
  building_ = wanted_;
  const std::uint64_t generation = ++generation_;
  builders_.emplace_back([this, generation, payTable = wanted_] {
    std::shared_ptr<const Tables> built = Build(payTable);
    std::function<void()> notify;
    {
      const std::lock_guard lock(mutex_);
      RetireThisBuilder();
      if (generation != generation_) return;  // a newer choice has been made meanwhile
      tables_ = std::move(built);
      building_.clear();
      notify = onReady_;
    }
    if (notify) notify();
  });
}

bool HoldAdvisor::bestChosen() const {
  const std::lock_guard lock(mutex_);
  return best_;
}

bool HoldAdvisor::ready() const {
  const std::lock_guard lock(mutex_);
  return best_ && tables_ != nullptr && tables_->requested == wanted_;
}

std::string HoldAdvisor::tableProblem() const {
  const std::lock_guard lock(mutex_);
  if (!best_ || tables_ == nullptr || tables_->requested != wanted_) return "";
  return tables_->error;
}

HoldAdvisor::Advice HoldAdvisor::Advise(GameSnapshot& hand, std::int32_t bet) const {
  hand.handCode = HoldStrategy::evaluate(hand);
  Advice advice;
  for (int i = 0; i < kHandSize; ++i) {
    if (hand.slots[i].holdWanted != 0) advice.hold |= static_cast<HoldMask>(1u << i);
  }
  std::shared_ptr<const Tables> tables;
  {
    const std::lock_guard lock(mutex_);
    if (!best_ || tables_ == nullptr || tables_->requested != wanted_) return advice;
    tables = tables_;
  }
  const bool atMax = bet < 1 || bet >= kMaxBet || tables->belowMax == nullptr;
  const HoldValueTable& values = atMax ? *tables->atMax : *tables->belowMax;
  HoldAdvice values32;
  if (!values.advise(hand, values32)) return advice;  // a card not read: the rules decide
  advice.best = true;
  advice.rulesValue = values32.Value(advice.hold);
  advice.hold = values32.best;
  advice.bet = bet >= 1 && bet <= kMaxBet ? bet : kMaxBet;
  advice.value = values32.Value(values32.best);
  for (int i = 0; i < kHandSize; ++i) {
    hand.slots[i].holdWanted = static_cast<std::uint8_t>((advice.hold >> i) & 1u);
  }
  return advice;
}

std::string HoldAdvisor::Describe() const {
  const std::lock_guard lock(mutex_);
  if (!best_) return "";
  if (tables_ == nullptr || tables_->requested != wanted_) {
    return "Best expected value: preparing the values for " + wanted_ +
           "; the fixed rules advise meanwhile";
  }
  std::string text = "Best expected value, pay table " + tables_->table.name;
  if (!tables_->error.empty()) text += " (" + tables_->error + "; full-pay is used)";
  return text;
}

std::string HoldAdvisor::DescribeAdvice(const GameSnapshot& hand, const Advice& advice) const {
  if (!advice.best) return Describe();
  std::string kept;
  for (int i = 0; i < kHandSize; ++i) {
    if (((advice.hold >> i) & 1u) == 0) continue;
    if (!kept.empty()) kept += ' ';
    kept += FormatSlot(hand.slots[i]);
  }
  std::string name;
  {
    const std::lock_guard lock(mutex_);
    if (tables_ != nullptr) name = tables_->table.name;
  }
  char value[32];
  std::snprintf(value, sizeof value, "%.6f", advice.value);
  char rules[32];
  std::snprintf(rules, sizeof rules, "%.6f", advice.rulesValue);
  return "Best hold: " + (kept.empty() ? std::string("nothing") : kept) + ", " + value +
         " per coin (the rules' hold " + rules + "; " + name + ", bet " +
         std::to_string(advice.bet) + ")";
}

}  // namespace quillon
