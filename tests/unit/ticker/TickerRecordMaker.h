// Shared by the ticker's logic and widget tests: a settable clock for the ticker, local times
// built as the ticker file's times are, and records written as the ticker file writes them.
#pragma once

#include <gtest/gtest.h>

#include <ctime>

#include "ticker/StatusBarTicker.h"

namespace quillon::test {

inline std::time_t g_tickerNow = 0;
inline std::time_t TickerNow() {
  return g_tickerNow;
}

// The local clock's reading as seconds since 1970, summer time as the time zone has it.
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A record with "M/D/YYYY H:MM AM" times, a display limit, a tag and the text.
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
