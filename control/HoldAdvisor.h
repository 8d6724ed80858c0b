// The hold advice the window, its autoplay and the watcher follow: the fixed rules, or the
// hold of best expected value for the chosen pay table. The value tables take a moment to
// build, so they are built on a thread of their own; until they are ready the rules advise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Cards.h"
#include "core/HoldValues.h"
#include "core/PayTable.h"
#include "settings/Settings.h"

namespace quillon {

class HoldAdvisor {
 public:
  struct Advice {
    bool best = false;      // the hold is the best-value one (false: the rules' hold)
    double value = 0;       // its expected payout per coin, when best
    double rulesValue = 0;  // the rules' hold's, when best
    std::int32_t bet = 0;   // the bet the value is for
    HoldMask hold = 0;
  };

  HoldAdvisor() = default;
  ~HoldAdvisor();  // waits for a build in progress
  HoldAdvisor(const HoldAdvisor&) = delete;
  HoldAdvisor& operator=(const HoldAdvisor&) = delete;

  // Follows settings.Strategy and settings.PayTable. Choosing best starts building the
  // tables for that pay table in the background unless they are there or on their way.
  void Configure(const Settings& settings);
  // Called on the building thread once a build has finished (ready or failed).
  void SetOnReady(std::function<void()> onReady);
  // Waits until no build is running; for tools and tests.
  void WaitUntilBuilt();

  // Marks holdWanted in every slot of `hand` and sets handCode to the rules' code. In best
  // mode with the tables ready and all five cards read, the marks are the best hold for
  // `bet` (1..5; anything else counts as 5).
  Advice Advise(GameSnapshot& hand, std::int32_t bet) const;
  // The same, the hand read and left as it is.
  Advice AdviseCopy(const GameSnapshot& hand, std::int32_t bet) const {
    GameSnapshot copy = hand;
    return Advise(copy, bet);
  }

  bool bestChosen() const;
  bool ready() const;  // best chosen and its tables built
  // With best chosen and its tables built: why the chosen pay table could not be used (full
  // pay is used in its place), e.g. "/tmp/t.txt: is a directory"; empty when it is used.
  std::string tableProblem() const;
  // What the window shows about the advice when no hand is dealt: the mode, whether the
  // tables are still being built, and a pay table that could not be used.
  std::string Describe() const;
  // One line for a dealt hand's advice: "Best hold: Kh Jk, 1.710511 per coin (the rules'
  // hold 1.234567; full-pay, bet 5)".
  std::string DescribeAdvice(const GameSnapshot& hand, const Advice& advice) const;

 private:
  struct Tables {
    std::string requested;  // the setting the tables were built for
    PayTable table;
    std::string error;  // why the requested table could not be used (full pay is)
    std::unique_ptr<HoldValueTable> atMax;
    std::unique_ptr<HoldValueTable> belowMax;  // null when the bet makes no difference
  };
  static std::shared_ptr<const Tables> Build(const std::string& payTable);

  mutable std::mutex mutex_;
  bool best_ = false;
  std::string wanted_;  // the pay table setting last configured
  std::string building_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<const Tables> tables_;
  std::function<void()> onReady_;
  std::vector<std::thread> builders_;  // building, or waiting to be joined
  std::vector<std::thread> finished_;  // done building: joined at the next Configure

  void JoinFinishedBuilders();
  void RetireThisBuilder();  // on the building thread, mutex_ held
};

}  // namespace quillon
