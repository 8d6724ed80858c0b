#include "ticker/TickerScroll.h"

namespace quillon {

TickerFrame ComposeTickerFrame(const std::string& text, int fit, int offset) {
  const int length = static_cast<int>(text.size());
  if (fit >= length) return {text, offset};
  if (offset < 0 || offset >= length) offset = 0;

  TickerFrame frame;
  frame.shown = text.substr(static_cast<std::size_t>(offset));
  if (static_cast<int>(frame.shown.size()) < fit) {
    frame.shown += kTickerSeparator;
    frame.shown += text;
  }
  frame.nextOffset = offset + 1 >= length ? 0 : offset + 1;
  return frame;
}

}  // namespace quillon
