#include "cli/history/HandRecording.h"

#include <cstdio>

#include "core/PayTable.h"
#include "core/TerminalText.h"

namespace quillon::historycli {

HandRecording::HandRecording(const history::HistoryChoice& choice, const std::string& program,
                             const std::string& strategy, const std::string& payTable,
                             std::optional<std::int32_t> playSpeedMs, const char* chooser)
    : chooser_(chooser) {
  if (choice.none) return;
  std::string error;
  if (!history::PrepareHistoryFolder(choice, error)) {
    PrintMessage(stderr, program,
                 "the hand history " + choice.file.string() + " cannot be used: " + error +
                     "; recording nothing");
    return;
  }
  history::SessionRow session;
  session.program = program;
  session.strategy = strategy;
  session.playSpeedMs = playSpeedMs;
  PayTable table;
  if (LoadPayTable(payTable, table, error)) {
    session.payTable = payTable;
  } else {
    table = FullPayTable();
    session.payTable = table.name;
  }
  history::HistoryWriter::Options options;
  options.file = choice.file;
  options.session = std::move(session);
  options.payTable = std::move(table);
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
