#include "cli/history/HandRecording.h"

#include <cstdio>

#include "core/TerminalText.h"

namespace quillon::historycli {

HandRecording::HandRecording(const history::HistoryChoice& choice, history::SessionRow session,
                             const PayTable& payTable, const char* chooser)
    : chooser_(chooser) {
  if (choice.none) return;
  const std::string program = session.program;
  std::string error;
  if (!history::PrepareHistoryFolder(choice, error)) {
    PrintMessage(stderr, program,
                 "the hand history " + choice.file.string() + " cannot be used: " + error +
                     "; recording nothing");
    return;
  }
  history::HistoryWriter::Options options;
  options.file = choice.file;
  options.session = std::move(session);
  options.payTable = payTable;
  options.report = [program](const std::string& message) {
    PrintMessage(stderr, program, message);
  };
  writer_ = std::make_unique<history::HistoryWriter>(std::move(options));
}

HandRecording::~HandRecording() = default;

void HandRecording::OnHandObserved(const ObservedHand& hand) {
  if (writer_) writer_->Record(hand, chooser_);
}

}  // namespace quillon::historycli
