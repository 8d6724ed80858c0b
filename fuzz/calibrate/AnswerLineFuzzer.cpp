// Any bytes as an answers file: every line either parses or is refused with a reason; a
// parsed line holds five distinct cards and a count, and written back it parses the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calibrate/Calibrator.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  using namespace quillon::calibrate;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    HandAnswer answer;
    std::string error;
    if (!ParseAnswerLine(line, answer, error)) {
      Check(!error.empty());
      continue;
    }
    Check(answer.cards.has_value() && answer.tokens.has_value() && *answer.tokens >= 0);
    std::string again;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < i; ++j) Check(!((*answer.cards)[i] == (*answer.cards)[j]));
      again += FormatCard((*answer.cards)[i]) + " ";
    }
    again += std::to_string(*answer.tokens);
    HandAnswer back;
    Check(ParseAnswerLine(again, back, error));
    Check(back.cards == answer.cards && back.tokens == answer.tokens);
  }
  return 0;
}
