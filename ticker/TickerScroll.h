// What the ticker strip shows for a given scroll offset. No Qt: the strip measures how many
// leading characters fit and asks here for the string to draw.
#pragma once

#include <cstddef>
#include <string>

namespace quillon {

inline constexpr char kTickerSeparator[] = " ... ";

struct TickerFrame {
  std::string shown;   // the string to draw, left-aligned and clipped at the right edge
  int nextOffset = 0;  // the offset after this step
};

// `fit` is the number of leading characters of `text` that fit into the strip. When the whole
// text fits it stands still. Otherwise the tail from `offset` is shown, followed by " ... "
// and the text again once the tail is shorter than `fit`, and the offset moves on by one,
// back to 0 after the last character. An offset beyond the text restarts at 0.
// `limit` cuts the string to draw to at most that many characters, so that a step costs no
// more for a long text than for a short one: the strip passes the most that can be in view.
TickerFrame ComposeTickerFrame(const std::string& text, int fit, int offset,
                               std::size_t limit = std::string::npos);

}  // namespace quillon
