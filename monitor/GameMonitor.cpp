// The monitor thread: finding and following the game window, reading the game screen,
// running queued commands and reporting to the sink.
#include "monitor/GameMonitor.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <string>

#include "monitor/CanvasLayout.h"

namespace quillon {

namespace {

// A window title as a 260-character title buffer would hold it: at most 259 characters.
std::string TitlePrefix(const std::string& title) {
  constexpr int kMaxChars = 259;
  int chars = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Count UTF-8 lead bytes only, so a character is never cut in two.
    if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80) {
      if (chars == kMaxChars) return title.substr(0, i);
      ++chars;
    }
  }
  return title;
}

void LoadReference(ReferenceImage& reference, const DibImage& image, PortPoint at) {
  // A reference that fails to load stays empty and then never matches.
  CopyImage(image, reference.image);
  reference.x = at.x;
  reference.y = at.y;
}

const ReferenceSet& CompiledReferences() {
  static const ReferenceSet set = [] {
    ReferenceSet s;
    LoadCompiledReferences(s);
    return s;
  }();
  return set;
}

bool StripHolds(const DibImage& strip, std::int32_t width, std::int32_t height) {
  return !strip.empty() && strip.width() >= width && strip.height() >= height;
}

// The smallest rectangle holding both (an empty one holds nothing).
PortRect Union(const PortRect& a, const PortRect& b) {
  if (a.width() <= 0 || a.height() <= 0) return b;
  if (b.width() <= 0 || b.height() <= 0) return a;
  return PortRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}

bool SampleIs(const DibImage& sample, const PortRect& rect) {
  return !sample.empty() && sample.width() == rect.width() && sample.height() == rect.height();
}

}  // namespace

CGameMonitor::CGameMonitor(DesktopPort& port) : CGameMonitor(port, CompiledReferences()) {}

CGameMonitor::CGameMonitor(DesktopPort& port, const ReferenceSet& references)
    : port_(port), gameWindow_(port) {
  const DibImage* images = references.images;
  LoadReference(logo_, images[kRefLogo], layout::kLogoAt);
  LoadReference(betOne_, images[kRefBetOne], layout::kBetOneAt);
  LoadReference(deal_, images[kRefDeal], layout::kDealAt);
  LoadReference(draw_, images[kRefDraw], layout::kDrawAt);
  CopyImage(images[kRefTokenDigits], tokenDigits_);
  CopyImage(images[kRefBetDigits], betDigits_);
  CopyImage(images[kRefSuits], suitStrip_);
  CopyImage(images[kRefRanks], rankStrip_);
  CopyImage(images[kRefHeld], held_);
  buttonRow_ = Union(Union(AreaOf(deal_), AreaOf(betOne_)), AreaOf(draw_));
  logoFinder_ = PictureFinder(logo_.image);
}

CGameMonitor::~CGameMonitor() {
  if (thread_.joinable()) {
    events_.Set(kStopEvent);
    thread_.join();
  }
}

// ---------------------------------------------------------------------------------------
// Window thread

void CGameMonitor::Start(CGameMonitorSink* sink) {
  {
    std::scoped_lock guard(sinkLock_);
    sink_ = sink;
  }
  if (thread_.joinable()) return;  // one monitor thread at a time
  try {
    thread_ = std::thread(&CGameMonitor::ThreadProc, this);
  } catch (...) {
    // No thread: the window simply never hears from the monitor.
  }
}

void CGameMonitor::Stop() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    events_.Set(kStopEvent);
    thread_.join();
  }
  std::scoped_lock guard(sinkLock_);
  sink_ = nullptr;
}

void CGameMonitor::QueueCommand(std::int32_t code, std::int32_t arg) {
  std::scoped_lock guard(queueLock_);
  try {
    queue_.push_back(MonitorCommand{code, arg});
  } catch (const std::bad_alloc&) {
    return;  // the queue cannot grow: the command is dropped
  }
  commandsQueued_.fetch_add(1);
  events_.Set(kCommandEvent);
}

std::size_t CGameMonitor::DiscardCommands() {
  std::scoped_lock guard(queueLock_);
  const std::size_t dropped = queue_.size();
  queue_.clear();
  return dropped;
}

void CGameMonitor::CopySnapshot(GameSnapshot& out) {
  std::scoped_lock guard(snapshotLock_);
  out = snapshot_;
}

// ---------------------------------------------------------------------------------------
// Monitor thread

void CGameMonitor::ThreadProc() {
  Notify(NoGame);
  for (;;) {
    const int woken = events_.WaitAny(std::chrono::milliseconds(kPollIntervalMs));
    try {
      if (woken == kCommandEvent) {
        ExecuteCommands();
      } else if (woken < 0) {
        Poll();
      } else {
        break;
      }
    } catch (...) {
      // Nothing leaves the monitor thread: a step that failed (out of memory in the port)
      // counts as a step that found nothing.
    }
  }
  try {
    ObserveHandLost();  // a hand still dealt: its end will not be seen now
  } catch (...) {
    // Out of memory copying it: the hand is lost, the thread still ends as it should.
  }
  Notify(Stopped);
}

void CGameMonitor::Notify(std::int32_t state) {
  // Polls and commands never overlap on this thread, so every command counted done had
  // finished before this state was read. Published before the state word, so a reader that
  // takes this count first never pairs it with an older state.
  commandsDoneBeforeState_.store(commandsDone_.load());
  const std::int32_t old = state_.exchange(state);
  std::scoped_lock guard(sinkLock_);
  if (sink_ == nullptr) return;
  try {
    sink_->OnGameState(state, old != state);
  } catch (...) {
    // A sink that throws loses that notification, nothing more.
  }
}

void CGameMonitor::Poll() {
  if (gameWindow_.window() == 0) {
    // A hand dealt before the window was lost is over unless the same hand is still on
    // screen; that one is counted once, when it ends.
    if (FindGame() && !SameHandStillDealt()) {
      ObserveHandLost();
      EndHand();
    }
  }
  const WindowId window = gameWindow_.window();
  if (window == 0) return;
  // A game found by its picture is where its logo is: a page that scrolled, a window that
  // was resized or a tab that changed has taken it away.
  if (!port_.Exists(window) || (byPicture_ && !gameWindow_.MatchReference(logo_))) {
    LoseGame();
    return;
  }
  KeepForeground();
  Notify(ClassifyScreen());
}

void CGameMonitor::ExecuteCommands() {
  for (;;) {
    MonitorCommand command;
    {
      std::scoped_lock guard(queueLock_);
      if (queue_.empty()) return;
      command = queue_.front();
      queue_.pop_front();
    }
    switch (command.code) {
      case FocusGame:
        gameWindow_.BringToFront();
        break;
      case ClickBetOne:
        ClickTarget(layout::kBetOneButton);
        break;
      case ClickBetMax:
        ClickTarget(layout::kBetMaxButton);
        break;
      case ClickDeal:
      case ClickDraw:
        ClickTarget(layout::kDealDrawButton);
        break;
      case ClickCard:
        if (command.arg >= 0 && command.arg < kHandSize) {
          ClickTarget(layout::CardButton(command.arg));
        }
        break;
      case AnswerLeaveGame:
        AnswerLeaveGameDialog(command.arg);
        break;
      case Wait:
        if (command.arg >= 0) {
          port_.Sleep(static_cast<std::uint32_t>(command.arg));
        } else {
          const std::uint32_t range = 1u - static_cast<std::uint32_t>(command.arg);
          port_.Sleep(random_.Next() % range);
        }
        break;
      default:
        break;
    }
    const std::int32_t delay = commandDelayMs_.load();
    port_.Sleep(
        static_cast<std::uint32_t>(delay > kMinCommandPauseMs ? delay : kMinCommandPauseMs));
    commandsDone_.fetch_add(1);
  }
}

void CGameMonitor::ClickTarget(const PortRect& rect) {
  const PortPoint point = RandomPointIn(random_, rect);
  // A click that cannot be delivered is dropped; one dropped because the logo was no longer
  // at its place means the game has gone from there.
  if (!gameWindow_.ClickAt(point.x, point.y) && gameWindow_.TakeGuardFailure()) LoseGame();
}

void CGameMonitor::LoseGame() {
  gameWindow_.SetWindow(0);
  gameWindow_.SetClickGuard(nullptr);
  byPicture_ = false;
  // Every window may be searched again at once: the game is likely to be back soon, at
  // another place.
  searched_.clear();
  SetLocation(GameLocation{});
  Notify(NoGame);
}

GameLocation CGameMonitor::location() const {
  std::scoped_lock guard(locationLock_);
  return location_;
}

void CGameMonitor::SetLocation(GameLocation location) {
  std::scoped_lock guard(locationLock_);
  location_ = std::move(location);
}

void CGameMonitor::AnswerLeaveGameDialog(std::int32_t arg) {
  const PortRect& rect = (arg & 0xFF) != 0 ? layout::kLeaveAnswer : layout::kStayAnswer;
  const WindowId dialog = port_.FindTopLevel(layout::kDialogClass, layout::kLeaveGameTitle);
  if (dialog == 0) return;
  const WindowId child = port_.FirstChild(dialog);
  if (child == 0) return;
  GameWindow answer(port_);
  answer.SetWindow(child);
  const PortPoint point = RandomPointIn(random_, rect);
  answer.ClickAt(point.x, point.y);
}

// ---------------------------------------------------------------------------------------
// Finding and following the game window

bool CGameMonitor::FindGameWindow() { return FindGameWindowAmong(port_.TopLevelWindows()); }

bool CGameMonitor::FindGameWindowAmong(const std::vector<WindowId>& tops) {
  // A search pauses 1 ms after every window it visits, so that a crowded desktop cannot keep a
  // processor busy. Between two looks at a canvas's pixels the search only compares class
  // names, so the pauses owed for those windows are taken together, right before the next
  // look and at the end: every canvas is still examined no sooner than 1 ms per window
  // visited before it, and a pass still lasts at least 1 ms per window, but the thread wakes
  // once per stretch instead of once per window.
  std::uint32_t owedMs = 0;
  const auto takeOwedPause = [&] {
    if (owedMs != 0) port_.Sleep(owedMs);
    owedMs = 0;
  };
  bool accepted = false;
  for (const WindowId top : tops) {
    for (const WindowId window : port_.Descendants(top)) {
      std::string className;
      if (port_.ClassName(window, className) && className == layout::kCanvasClass) {
        takeOwedPause();
        gameWindow_.SetWindow(window);
        for (const std::int32_t offset : {0, layout::kShiftedCanvasOffset}) {
          gameWindow_.SetOffset(offset, 0);
          if ((accepted = gameWindow_.MatchReference(logo_))) break;
        }
        if (!accepted) gameWindow_.SetWindow(0);
      }
      ++owedMs;  // the pause after each descendant
      if (accepted) break;
    }
    ++owedMs;  // and after each top-level window
    if (accepted) break;
  }
  takeOwedPause();
  if (!accepted) return false;
  NoteFunTitle();
  return true;
}

void CGameMonitor::NoteFunTitle() {
  funTitle_.store(0);
  WindowId current = gameWindow_.window();
  for (int depth = 0; current != 0 && depth < 256; ++depth) {
    const std::string title = TitlePrefix(port_.Title(current));
    if (!title.empty() && title.find(layout::kFunWord) != std::string::npos) {
      funTitle_.store(1);
      break;
    }
    current = port_.Parent(current);
  }
}

bool CGameMonitor::FindGame() {
  // One list of the top-level windows serves both searches: asking the desktop for it is most
  // of what a poll without the game costs.
  const std::vector<WindowId> tops = port_.TopLevelWindows();
  if (FindGameWindowAmong(tops)) {
    byPicture_ = false;
    gameWindow_.SetClickGuard(nullptr);
    GameLocation found;
    found.how = GameLocation::kByClass;
    found.window = gameWindow_.window();
    found.className = layout::kCanvasClass;
    WindowId top = found.window;
    for (int depth = 0; depth < 256; ++depth) {
      const WindowId parent = port_.Parent(top);
      if (parent == 0) break;
      top = parent;
    }
    found.title = port_.Title(top);
    found.origin = PortPoint{gameWindow_.offsetX(), gameWindow_.offsetY()};
    SetLocation(std::move(found));
    return true;
  }
  if (!FindGameByPictureAmong(tops)) return false;
  byPicture_ = true;
  gameWindow_.SetClickGuard(&logo_);
  NoteFunTitle();
  return true;
}

bool CGameMonitor::FindGameByPicture() {
  return FindGameByPictureAmong(port_.TopLevelWindows());
}

bool CGameMonitor::FindGameByPictureAmong(const std::vector<WindowId>& tops) {
  if (logoFinder_.empty()) return false;
  const std::uint32_t now = port_.TickCount();
  // Forget the windows that have gone.
  for (auto it = searched_.begin(); it != searched_.end();) {
    if (std::find(tops.begin(), tops.end(), it->first) == tops.end()) {
      it = searched_.erase(it);
    } else {
      ++it;
    }
  }
  // A window looked at less than a second ago is passed over before anything is asked about
  // it: most polls then ask the desktop nothing more than the list of windows. That holds for
  // windows too small to hold the canvas as well, so one that grows is looked at again within
  // a second, as one whose content changes. The places of those due are asked all at once.
  std::vector<WindowId> due;
  for (const WindowId top : tops) {
    const auto record = searched_.find(top);
    // Wrapping tick counts: the difference is the time since.
    if (record == searched_.end() || now - record->second.tick >= kPictureSearchIntervalMs) {
      due.push_back(top);
    }
  }
  if (due.empty()) return false;
  const std::vector<std::optional<PortRect>> areas = port_.ClientAreasOnScreen(due);
  for (std::size_t i = 0; i < due.size() && i < areas.size(); ++i) {
    const WindowId top = due[i];
    const auto record = searched_.find(top);
    if (!areas[i] || areas[i]->width() < layout::kCanvasWidth ||
        areas[i]->height() < layout::kCanvasHeight) {
      searched_[top] = SearchRecord{now, PortRect{}};  // nothing to search there for now
      continue;
    }
    const PortRect placed = *areas[i];
    if (record != searched_.end() && record->second.placed == placed) {
      // Searched before at this place: again only when its content has changed since.
      if (!port_.ContentChanged(top)) {
        record->second.tick = now;
        continue;
      }
    } else {
      port_.ContentChanged(top);  // from now on it tells what changed since this search
    }
    searched_[top] = SearchRecord{now, placed};

    PortRect part;
    if (!port_.CaptureOnScreen(top, part, pictureRows_)) continue;
    PortPoint at;
    if (!logoFinder_.Find(pictureRows_, at)) continue;
    const PortPoint origin{part.left + at.x - logo_.x, part.top + at.y - logo_.y};
    if (origin.x < 0 || origin.y < 0) continue;  // a canvas that begins outside the window
    // Confirmed through the window itself, as every read after it will be.
    gameWindow_.SetWindow(top);
    gameWindow_.SetOffset(origin.x, origin.y);
    if (!gameWindow_.MatchReference(logo_)) {
      gameWindow_.SetWindow(0);
      continue;
    }
    GameLocation found;
    found.how = GameLocation::kByPicture;
    found.window = top;
    found.title = port_.Title(top);
    if (!port_.ClassName(top, found.className)) found.className.clear();
    found.origin = origin;
    SetLocation(std::move(found));
    return true;
  }
  return false;
}

void CGameMonitor::KeepForeground() {
  if (autoplayActive_.load() == 0) return;
  // Elapsed times are differences of 32-bit tick counts, so the counter's wrap every 49.7
  // days neither stops the checks nor pulls the game forward early.
  const std::uint32_t now = port_.TickCount();
  if (!(now - lastCheckTime_ > 1000u)) return;
  lastCheckTime_ = now;
  if (gameWindow_.IsNotForeground()) {
    if (backgroundSince_ == 0) backgroundSince_ = now;
    if (now - backgroundSince_ > 5000u) {
      backgroundSince_ = 0;
      gameWindow_.BringToFront();
    }
  } else {
    backgroundSince_ = 0;
  }
}

// ---------------------------------------------------------------------------------------
// Reading the screen

std::int32_t CGameMonitor::ClassifyScreen() {
  if (port_.FindTopLevel(layout::kDialogClass, layout::kLeaveGameTitle) != 0) {
    if (openHand_) dialogSinceDeal_ = true;
    return LeaveGameDialog;
  }
  // The buttons are tested in this order on one capture of the row that holds them.
  const ReferenceImage* shown = nullptr;
  {
    GameWindow::ScopedFrame frame(gameWindow_, buttonRow_);
    for (const ReferenceImage* button : {&deal_, &betOne_, &draw_}) {
      if (gameWindow_.MatchReference(*button)) {
        shown = button;
        break;
      }
    }
  }
  if (shown == &deal_) {
    ObserveHandEnd();
    EndHand();
    ConfirmedRead(&CGameMonitor::ReadBet, bet_);
    return ReadyToDeal;
  }
  if (shown == &betOne_) {
    ObserveHandEnd();
    EndHand();
    ConfirmedRead(&CGameMonitor::ReadTokens, tokens_);
    ConfirmedRead(&CGameMonitor::ReadBet, bet_);
    return AwaitingBet;
  }
  if (shown == &draw_) {
    // A monitor that first sees the game with cards dealt has not read the bet yet.
    if (bet_.load() < 0) ConfirmedRead(&CGameMonitor::ReadBet, bet_);
    // The cards and tokens are read from captures of their own, after the buttons': a draw
    // painted in between would pair the final cards and tokens with the dealt screen. DRAW
    // still shown after they were read means they are the dealt ones; otherwise this screen
    // is passing, and the next poll reads the one that follows.
    std::optional<CardSlot> read[kHandSize];
    ReadCardsOnScreen(read);
    std::int32_t tokens = 0;
    const bool tokensRead = ConfirmedValue(&CGameMonitor::ReadTokens, tokens);
    if (!DrawShown()) return UnknownScreen;
    KeepCards(read);
    if (tokensRead) tokens_.store(tokens);
    if (Observing()) ObserveDealtScreen(tokensRead ? tokens : -1);
    std::scoped_lock guard(snapshotLock_);
    dealt_ = true;
    return HandDealt;
  }
  return UnknownScreen;
}

void CGameMonitor::ConfirmedRead(Reader reader, std::atomic<std::int32_t>& target) {
  std::int32_t value = 0;
  if (ConfirmedValue(reader, value)) target.store(value);
}

bool CGameMonitor::ConfirmedValue(Reader reader, std::int32_t& value) {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
  if (!(this->*reader)(first)) return false;
  port_.Sleep(1);
  if (!(this->*reader)(second)) return false;
  port_.Sleep(1);
  if (!(this->*reader)(third)) return false;
  if (first != second || second != third) return false;
  value = first;
  return true;
}

bool CGameMonitor::ReadTokens(std::int32_t& value) {
  using layout::kTokenGlyphHeight;
  using layout::kTokenGlyphWidth;
  if (!StripHolds(tokenDigits_, 10 * kTokenGlyphWidth, kTokenGlyphHeight)) return false;
  DibImage sample;
  if (!gameWindow_.Capture(&layout::kTokenField, sample)) return false;
  if (!SampleIs(sample, layout::kTokenField)) return false;
  // Ten digits can already exceed the 32-bit field; such a field is not taken for a count.
  constexpr int kMaxDigits = 9;
  std::int32_t result = 0;
  int digits = 0;
  for (std::int32_t x = 0; x + kTokenGlyphWidth <= sample.width(); ++x) {
    for (std::int32_t d = 0; d < 10; ++d) {
      if (MatchWhiteGlyph(sample, x, tokenDigits_, d)) {
        if (++digits > kMaxDigits) return false;
        result = result * 10 + d;
        break;
      }
    }
  }
  if (digits == 0) return false;
  value = result;
  return true;
}

bool CGameMonitor::ReadBet(std::int32_t& value) {
  using layout::kBetGlyphWidth;
  const std::int32_t height = layout::kBetField.height();
  if (!StripHolds(betDigits_, 5 * kBetGlyphWidth, height)) return false;
  DibImage sample;
  if (!gameWindow_.Capture(&layout::kBetField, sample)) return false;
  if (!SampleIs(sample, layout::kBetField)) return false;
  for (std::int32_t n = 0; n < 5; ++n) {
    const CellRect cell{kBetGlyphWidth * n, 0, kBetGlyphWidth * (n + 1), height};
    if (MatchCell(cell, betDigits_, sample)) {
      value = n + 1;
      return true;
    }
  }
  return false;
}

std::int32_t CGameMonitor::ReadSuit(std::int32_t cardX) {
  using layout::kSuitCellWidth;
  const PortRect area = layout::SuitArea(cardX);
  if (!StripHolds(suitStrip_, kSuitCount * kSuitCellWidth, area.height())) return -1;
  DibImage sample;
  if (!gameWindow_.Capture(&area, sample) || !SampleIs(sample, area)) return -1;
  for (std::int32_t n = 0; n < kSuitCount; ++n) {
    const CellRect cell{kSuitCellWidth * n, 0, kSuitCellWidth * (n + 1), area.height()};
    if (MatchCell(cell, suitStrip_, sample)) return n;
  }
  return -1;
}

std::int32_t CGameMonitor::ReadRank(std::int32_t cardX) {
  using layout::kRankBandHeight;
  using layout::kRankCellWidth;
  const PortRect area = layout::RankArea(cardX);
  if (!StripHolds(rankStrip_, kRankCount * kRankCellWidth, 2 * kRankBandHeight)) return -1;
  DibImage sample;
  if (!gameWindow_.Capture(&area, sample) || !SampleIs(sample, area)) return -1;
  for (std::int32_t n = 0; n < kRankCount; ++n) {
    const std::int32_t left = kRankCellWidth * n;
    const std::int32_t right = left + kRankCellWidth;
    const CellRect red{left, 0, right, kRankBandHeight};
    const CellRect black{left, kRankBandHeight, right, 2 * kRankBandHeight};
    if (MatchCell(red, rankStrip_, sample) || MatchCell(black, rankStrip_, sample)) return n;
  }
  return -1;
}

bool CGameMonitor::IsHeld(std::int32_t cardX) {
  const PortRect area = layout::HeldArea(cardX);
  DibImage sample;
  if (!gameWindow_.Capture(&area, sample)) return false;
  return MatchWhole(held_, sample);
}

void CGameMonitor::ReadCardsOnScreen(std::optional<CardSlot> (&read)[kHandSize]) {
  GameWindow::ScopedFrame frame(gameWindow_, layout::kCardBand);
  for (int i = 0; i < kHandSize; ++i) {
    read[i].reset();
    const std::int32_t x = layout::kCardX[i];
    const std::int32_t suit = ReadSuit(x);
    if (suit < 0) continue;
    const std::int32_t rank = ReadRank(x);
    if (rank < 0) continue;
    const bool held = IsHeld(x);
    read[i].emplace();  // written whole: every other byte zero
    SetCard(*read[i], rank, suit, held);
  }
}

bool CGameMonitor::DrawShown() {
  GameWindow::ScopedFrame frame(gameWindow_, buttonRow_);
  return gameWindow_.MatchReference(draw_);
}

bool CGameMonitor::SameHandStillDealt() {
  {
    std::scoped_lock guard(snapshotLock_);
    if (!dealt_) return false;
  }
  if (!DrawShown()) return false;
  std::optional<CardSlot> read[kHandSize];
  ReadCardsOnScreen(read);
  std::scoped_lock guard(snapshotLock_);
  for (int i = 0; i < kHandSize; ++i) {
    const CardSlot& kept = snapshot_.slots[i];
    // Holds may have changed meanwhile; the cards themselves may not.
    if (!read[i] || kept.present == 0 || read[i]->rankIndex != kept.rankIndex ||
        read[i]->suitIndex != kept.suitIndex) {
      return false;
    }
  }
  return true;
}

void CGameMonitor::KeepCards(const std::optional<CardSlot> (&read)[kHandSize]) {
  // The screen is read first and the snapshot written after, so the window never waits on
  // the snapshot lock while the desktop is captured.
  std::scoped_lock guard(snapshotLock_);
  for (int i = 0; i < kHandSize; ++i) {
    if (!read[i]) continue;  // a position that cannot be read keeps its slot
    snapshot_.slots[i] = *read[i];
    snapshot_.handCode = 0;
  }
}

void CGameMonitor::EndHand() {
  std::scoped_lock guard(snapshotLock_);
  if (dealt_) {
    for (CardSlot& slot : snapshot_.slots) slot.present = 0;
    snapshot_.handCode = 0;
    handsPlayed_.store(handsPlayed_.load() + 1);
  }
  dealt_ = false;
}

// ---------------------------------------------------------------------------------------
// Hand observation: what the hand history records, read on the screens the monitor already
// classifies, plus the final cards and tokens on the first screen after the draw.

void CGameMonitor::SetHandSink(CHandSink* sink) {
  std::scoped_lock guard(handSinkLock_);
  handSink_ = sink;
}

bool CGameMonitor::Observing() {
  std::scoped_lock guard(handSinkLock_);
  return handSink_ != nullptr;
}

void CGameMonitor::HandOver(const ObservedHand& hand) {
  std::scoped_lock guard(handSinkLock_);
  if (handSink_ == nullptr) return;
  try {
    handSink_->OnHandObserved(hand);
  } catch (...) {
    // A sink that throws loses that hand, nothing more.
  }
}

void CGameMonitor::ObserveDealtScreen(std::int32_t tokens) {
  GameSnapshot read;
  {
    std::scoped_lock guard(snapshotLock_);
    read = snapshot_;
  }
  if (openHand_) {
    // Cards never change while a hand is dealt: other cards under DRAW are another hand,
    // dealt and drawn between two looks, and the end of the one followed was not seen.
    for (int i = 0; i < kHandSize; ++i) {
      const CardSlot& was = openHand_->dealt.slots[i];
      const CardSlot& now = read.slots[i];
      if (was.present != 0 && now.present != 0 &&
          (was.rankIndex != now.rankIndex || was.suitIndex != now.suitIndex)) {
        ObserveHandLost();
        break;
      }
    }
  }
  if (!openHand_) {
    openHand_.emplace();
    openHand_->bet = bet_.load();
    dialogSinceDeal_ = false;
  }
  // The latest read of each position, with its HELD mark: the last one before the draw wins.
  openHand_->dealt = read;
  openHand_->dealt.handCode = 0;
  if (tokens >= 0 && openHand_->tokensBefore < 0) openHand_->tokensBefore = tokens;
}

void CGameMonitor::ObserveHandEnd() {
  if (!openHand_) return;
  ObservedHand hand = *openHand_;
  openHand_.reset();
  std::optional<CardSlot> read[kHandSize];
  ReadCardsOnScreen(read);
  for (int i = 0; i < kHandSize; ++i) {
    if (read[i]) {
      hand.final.slots[i] = *read[i];
      hand.final.slots[i].notHeld = 0;  // no HELD marks after the draw
    }
  }
  // After a "Leave Game?" question the count may have been topped up: it no longer tells
  // what the hand paid.
  std::int32_t tokens = 0;
  if (!dialogSinceDeal_ && ConfirmedValue(&CGameMonitor::ReadTokens, tokens)) {
    hand.tokensAfter = tokens;
  }
  hand.complete = true;
  HandOver(hand);
}

void CGameMonitor::ObserveHandLost() {
  if (!openHand_) return;
  ObservedHand hand = *openHand_;
  openHand_.reset();
  hand.complete = false;
  HandOver(hand);
}

}  // namespace quillon
