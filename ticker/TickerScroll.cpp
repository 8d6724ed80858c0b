#include "ticker/TickerScroll.h"

namespace quillon {

TickerFrame ComposeTickerFrame(const std::string& text, int fit, int offset, std::size_t limit) {
  const int length = static_cast<int>(text.size());
  if (fit >= length) return {text.substr(0, limit), offset};
  if (offset < 0 || offset >= length) offset = 0;

  TickerFrame frame;
  frame.shown = text.substr(static_cast<std::size_t>(offset), limit);
  if (length - offset < fit && frame.shown.size() < limit) {
    frame.shown += kTickerSeparator;
    frame.shown.append(text, 0, limit);
    if (frame.shown.size() > limit) frame.shown.resize(limit);
  }
  frame.nextOffset = offset + 1 >= length ? 0 : offset + 1;
  return frame;
}

}  // namespace quillon
