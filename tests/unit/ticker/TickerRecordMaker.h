// A ticker record written as the ticker file writes it: "M/D/YYYY H:MM AM" times, a display
// limit, a tag and the text. Shared by the ticker's logic and widget tests.
#pragma once

#include <gtest/gtest.h>

#include "ticker/StatusBarTicker.h"

namespace quillon::test {

inline TickerRecord MakeRecord(const char* start, const char* end, int limit, const char* tag,
                               const char* text) {
  TickerRecord r;
  EXPECT_TRUE(ParseTickerDateTime(start, r.start));
  EXPECT_TRUE(ParseTickerDateTime(end, r.end));
  r.displayLimit = limit;
  r.tag = tag;
  r.text = text;
  return r;
}

}  // namespace quillon::test
