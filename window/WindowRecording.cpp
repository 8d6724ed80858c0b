#include "window/WindowRecording.h"

#include "core/PayTable.h"

namespace quillon {

WindowRecording::WindowRecording(Options options) {
  history::SessionRow session;
  session.program = "quillon";
  session.strategy = options.strategy;
  session.playSpeedMs = options.playSpeedMs;
  PayTable table;
  std::string error;
  if (LoadPayTable(options.payTable, table, error)) {
    session.payTable = options.payTable;
  } else {
    table = FullPayTable();
    session.payTable = table.name;
  }
  history::HistoryWriter::Options writer;
  writer.file = std::move(options.file);
  writer.session = std::move(session);
  writer.payTable = std::move(table);
  writer.report = [this, report = std::move(options.report)](const std::string& message) {
    // One message for the whole run: the later ones follow from the first.
    if (!told_.exchange(true) && report) report(message);
  };
  writer.described = std::move(options.described);
  writer.openNow = options.openNow;
  writer_ = std::make_unique<history::HistoryWriter>(std::move(writer));
}

WindowRecording::~WindowRecording() = default;

void WindowRecording::OnHandObserved(const ObservedHand& hand) {
  const bool drew = assistantDrew_.exchange(false);
  const bool autoplaySeen = autoplaySinceLastHand_.exchange(autoplayRunning_.load());
  const bool assistant = hand.complete ? drew : drew || autoplaySeen;
  writer_->Record(hand, assistant ? history::kChooserAutoplay : history::kChooserPerson);
}

void WindowRecording::Flush() {
  writer_->Flush();
}

}  // namespace quillon
