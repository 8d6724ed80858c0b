#include "sim/TableSession.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/TerminalText.h"

namespace quillon::table {

TableSession::TableSession(TableProgramOptions options)
    : options_(std::move(options)), game_(options_.game) {}

TableSession::~TableSession() {
  if (log_ != nullptr) std::fclose(log_);
}

bool TableSession::OpenHandLog(std::string& error) {
  if (options_.handLog.empty() || log_ != nullptr) return true;
  log_ = table::OpenHandLog(options_.handLog, error);
  return log_ != nullptr;
}

PixelRows TableSession::CanvasPixels() const {
  return RenderCanvas(game_.View(), RenderOptions{options_.shiftLeft});
}

PixelRows TableSession::PagePixels() const {
  return RenderPage(options_.fun);
}

PixelRows TableSession::DialogPixels() const {
  const bool broke = game_.View().tokens < game_.View().bet;
  const int hands = game_.View().handsPlayed;
  return RenderLeaveDialog(broke ? "YOU ARE OUT OF TOKENS."
                                 : "YOU HAVE PLAYED " + std::to_string(hands) +
                                       (hands == 1 ? " HAND." : " HANDS."));
}

void TableSession::CanvasPress(int x, int y) {
  canvasPress_ = HitTestCanvas(x, y, RenderOptions{options_.shiftLeft});
}

TableReaction TableSession::CanvasRelease(int x, int y) {
  const CanvasTarget target = HitTestCanvas(x, y, RenderOptions{options_.shiftLeft});
  const CanvasTarget pressed = canvasPress_;
  canvasPress_ = CanvasTarget::kNone;
  return target == pressed ? OnCanvasClick(target) : TableReaction{};
}

void TableSession::DialogPress(int x, int y) {
  dialogPress_ = HitTestDialog(x, y);
}

TableReaction TableSession::DialogRelease(int x, int y) {
  const DialogTarget target = HitTestDialog(x, y);
  const DialogTarget pressed = dialogPress_;
  dialogPress_ = DialogTarget::kNone;
  return target == pressed ? OnDialogAnswer(target) : TableReaction{};
}

TableReaction TableSession::DialogClosed() {
  return OnDialogAnswer(DialogTarget::kStay);
}

TableReaction TableSession::OnCanvasClick(CanvasTarget target) {
  bool changed = false;
  switch (target) {
    case CanvasTarget::kBetOne:
      changed = game_.BetOne();
      break;
    case CanvasTarget::kBetMax:
      changed = game_.BetMax();
      break;
    case CanvasTarget::kDeal:
      if (game_.View().phase == TablePhase::kDealt) {
        changed = game_.Draw();
        if (changed) LogHand();
      } else {
        changed = game_.Deal();
      }
      break;
    case CanvasTarget::kNone:
      break;
    default:
      changed = game_.ToggleHold(static_cast<int>(target) - static_cast<int>(CanvasTarget::kCard0));
      break;
  }
  TableReaction reaction;
  reaction.redrawCanvas = changed;
  reaction.openDialog = changed && game_.LeaveQuestionOpen();
  return reaction;
}

TableReaction TableSession::OnDialogAnswer(DialogTarget answer) {
  TableReaction reaction;
  if (!game_.LeaveQuestionOpen()) return reaction;
  if (answer == DialogTarget::kLeave) {
    game_.AnswerLeave();
    reaction.quit = true;
  } else if (answer == DialogTarget::kStay) {
    game_.AnswerStay();
    reaction.closeDialog = true;
    reaction.redrawCanvas = true;
  }
  return reaction;
}

void TableSession::LogHand() {
  if (log_ == nullptr) return;
  const std::string line = HandRecordJson(game_.LastHand()) + "\n";
  if (std::fputs(line.c_str(), log_) < 0 || std::fflush(log_) != 0) {
    PrintMessage(stderr, "quillon-table",
                 std::string("writing the hand log failed: ") + std::strerror(errno));
  }
}

}  // namespace quillon::table
