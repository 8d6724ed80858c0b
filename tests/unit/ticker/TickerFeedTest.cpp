#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/unit/ticker/TickerRecordMaker.h"
#include "ticker/StatusBarTicker.h"

namespace quillon {
namespace {

struct Stamp {
  int year, month, day, hour, minute;
};

void ExpectStamp(const std::tm& tm, const Stamp& s) {
  EXPECT_EQ(tm.tm_year, s.year - 1900);
  EXPECT_EQ(tm.tm_mon, s.month - 1);
  EXPECT_EQ(tm.tm_mday, s.day);
  EXPECT_EQ(tm.tm_hour, s.hour);
  EXPECT_EQ(tm.tm_min, s.minute);
  EXPECT_EQ(tm.tm_sec, 0);
  EXPECT_EQ(tm.tm_isdst, -1);  // the C library decides whether summer time applies
}

// ---- date-time lines ------------------------------------------------------------------------

struct DateTimeCase {
  const char* line;
  bool ok;
  Stamp stamp;
};

TEST(TickerDateTime, ReadsTheDocumentedForms) {
  const DateTimeCase cases[] = {
      {"12/24/2019 9:30 PM", true, {2019, 12, 24, 21, 30}},
      {"1/5/2020-14:00", true, {2020, 1, 5, 14, 0}},
      {"1/5/2020 2:00 PM", true, {2020, 1, 5, 14, 0}},
      {"1/5/2020 12:30 PM", true, {2020, 1, 5, 12, 30}},  // noon
      {"1/5/2020 12:30 AM", true, {2020, 1, 5, 0, 30}},   // midnight
      {"1/5/2020 9:30 AM", true, {2020, 1, 5, 9, 30}},
      {"1/5/2020 9:30 pm", true, {2020, 1, 5, 9, 30}},    // lower case changes nothing
      {"1/5/2020 9:30", true, {2020, 1, 5, 9, 30}},
      {"1/5/2020 - -7:05", true, {2020, 1, 5, 7, 5}},     // spaces and dashes skipped
      {"1/1/2000", false, {}},                             // no space, no dash
      {"a/1/2000 1:00", false, {}},                        // date numbers missing
      {"1/1 2000 1:00", false, {}},
      {"1/1/2000 1", false, {}},                           // minute missing
      {"1/1/2000 x:10", false, {}},
      {"", false, {}},
  };
  for (const DateTimeCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::tm tm{};
    ASSERT_EQ(ParseTickerDateTime(c.line, tm), c.ok);
    if (c.ok) ExpectStamp(tm, c.stamp);
  }
}

TEST(TickerDateTime, HugeNumbersSaturateInsteadOfOverflowing) {
  std::tm tm{};
  ASSERT_TRUE(ParseTickerDateTime("99999999999/1/-99999999999 99999999999:1 PM", tm));
  EXPECT_EQ(tm.tm_mon, INT_MAX - 1);
  EXPECT_EQ(tm.tm_year, INT_MIN);
  EXPECT_EQ(tm.tm_hour, INT_MAX);
}

TEST(TickerDisplayLimit, ReadsLikeAtoi) {
  const std::pair<const char*, int> cases[] = {
      {"30", 30},   {"  42 seconds", 42}, {"\t7", 7},       {"-5", -5}, {"+8", 8},
      {"abc", 0},   {"", 0},              {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseTickerInt(text), value);
  }
}

// ---- whole files ----------------------------------------------------------------------------

struct Expected {
  Stamp start, end;
  int limit;
  const char* tag;
  const char* text;
};

const Expected kHello{{2000, 1, 1, 1, 0}, {2099, 12, 31, 23, 0}, 30, "ALL", "Hello"};
const Expected kSecond{{2020, 1, 5, 14, 0}, {2020, 1, 6, 0, 30}, 5, "CARD", "Second news"};

struct FileCase {
  const char* name;
  std::string text;
  bool result;
  std::vector<Expected> records;
};

TEST(TickerFile, ParsesRecordsAsDocumented) {
  const std::string hello = "1/1/2000 1:00 AM\n12/31/2099 11:00 PM\n30\nALL\nHello\n";
  const std::string second = "1/5/2020-14:00\n1/6/2020 12:30 AM\n5\nCARD\nSecond news\n";
  const FileCase cases[] = {
      {"one record", hello, true, {kHello}},
      {"CRLF", "1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n30\r\nALL\r\nHello\r\n", true,
       {kHello}},
      {"CR only", "1/1/2000 1:00 AM\r12/31/2099 11:00 PM\r30\rALL\rHello", true, {kHello}},
      {"blank lines, no final break",
       "\r\n\n1/1/2000 1:00 AM\n\n\n12/31/2099 11:00 PM\r\n\r\n30\nALL\n\nHello\r\n\r\n"
       "1/5/2020-14:00\n1/6/2020 12:30 AM\n5\nCARD\nSecond news",
       true, {kHello, kSecond}},
      {"seven lines", hello + "1/5/2020-14:00\n1/6/2020 12:30 AM\n", true, {kHello}},
      {"bad start date in the second record", hello + "1/1/2000\n" + second, false, {kHello}},
      {"bad end date in the first record", "1/1/2000 1:00 AM\nsoon\n30\nALL\nHello\n", false,
       {}},
      {"text after a NUL", hello + std::string("\0", 1) + second, true, {kHello}},
      {"NUL inside a message", hello + second.substr(0, second.size() - 6) +
                                   std::string("\0", 1) + second.substr(second.size() - 6),
       true, {kHello, {kSecond.start, kSecond.end, 5, "CARD", "Second"}}},
      {"empty", "", true, {}},
      {"only line breaks", "\r\n\r\n\n", true, {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TickerRecord> records(3);  // the parse empties the list first
    EXPECT_EQ(StatusBarTicker::ParseTickerFile(c.text, records), c.result);
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      ExpectStamp(records[i].start, c.records[i].start);
      ExpectStamp(records[i].end, c.records[i].end);
      EXPECT_EQ(records[i].displayLimit, c.records[i].limit);
      EXPECT_EQ(records[i].tag, c.records[i].tag);
      EXPECT_EQ(records[i].text, c.records[i].text);
    }
  }
}

TEST(TickerFile, MessageKeepsItsSpacesAndTagIsTheWholeLine) {
  std::vector<TickerRecord> records;
  ASSERT_TRUE(StatusBarTicker::ParseTickerFile(
      "1/1/2000 1:00 AM\n1/1/2001 1:00 AM\n 12 \n ALL\n  Big news:  50% off!  \n", records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].displayLimit, 12);
  EXPECT_EQ(records[0].tag, " ALL");
  EXPECT_EQ(records[0].text, "  Big news:  50% off!  ");
}

// ---- building the text ----------------------------------------------------------------------

using test::g_tickerNow;
using test::LocalTime;
using test::MakeRecord;

class TickerBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    TickerTags() = {"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"};
    ticker.Init(nullptr, "https://example.invalid/tickertext/ticker.txt");
    ticker.clock = &test::TickerNow;
    g_tickerNow = LocalTime(2025, 6, 1, 12, 0);
  }
  std::string Build(const std::vector<TickerRecord>& records, int ticks) {
    std::string out;
    ticker.BuildTickerText(records, ticks, out);
    return out;
  }
  StatusBarTicker ticker;
};

TEST_F(TickerBuild, InitSetsTheDocumentedFields) {
  EXPECT_EQ(ticker.placeholderId, 1027);
  EXPECT_EQ(ticker.url, "https://example.invalid/tickertext/ticker.txt");
  EXPECT_EQ(ticker.tags, (std::vector<std::string>{"ALL", "DOVIZIZIVEZI", "CARD", "LUMO"}));
  EXPECT_EQ(ticker.textColor, 0xFFFFFFu);
  EXPECT_EQ(ticker.backColor, 0x0000FFu);  // red as a colour reference
  ticker.lastError = "old";
  ticker.Init(nullptr, "");
  EXPECT_EQ(ticker.lastError, "");
}

TEST_F(TickerBuild, KeepsSubscribedRecordsInsideTheirWindow) {
  const char* past = "1/1/2000 1:00 AM";
  const char* future = "12/31/2099 11:00 PM";
  struct Case {
    const char* name;
    std::vector<TickerRecord> records;
    const char* text;
  };
  const Case cases[] = {
      {"two active",
       {MakeRecord(past, future, 30, "ALL", "first"),
        MakeRecord(past, future, 30, "LUMO", "second")},
       "first ... second"},
      {"unsubscribed and wrong-case tags",
       {MakeRecord(past, future, 30, "POKER", "poker"),
        MakeRecord(past, future, 30, "all", "lower"), MakeRecord(past, future, 30, "CARD", "card")},
       "card"},
      {"end passed", {MakeRecord(past, "5/31/2025 11:59 PM", 30, "ALL", "old")}, ""},
      {"start ahead", {MakeRecord("6/1/2025 12:01 PM", future, 30, "ALL", "soon")}, ""},
      {"start and end exactly now",
       {MakeRecord("6/1/2025 12:00 PM", "6/1/2025 12:00 PM", 30, "ALL", "now")},
       "now"},
      {"limit 0 and below",
       {MakeRecord(past, future, 0, "ALL", "zero"),
        MakeRecord(past, future, -3, "ALL", "negative")},
       ""},
      {"active among inactive",
       {MakeRecord(past, "1/1/2001 1:00 AM", 30, "ALL", "a"),
        MakeRecord(past, future, 30, "ALL", "b"), MakeRecord(past, future, 0, "ALL", "c"),
        MakeRecord(past, future, 30, "CARD", "d")},
       "b ... d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Build(c.records, 0), c.text);
  }
}

TEST_F(TickerBuild, DisplayLimitCountsHandledTicks) {
  const std::vector<TickerRecord> records = {
      MakeRecord("1/1/2000 1:00 AM", "12/31/2099 11:00 PM", 3, "ALL", "three"),
      MakeRecord("1/1/2000 1:00 AM", "12/31/2099 11:00 PM", 1, "ALL", "one")};
  EXPECT_EQ(Build(records, 0), "three ... one");
  EXPECT_EQ(Build(records, 1), "three");
  EXPECT_EQ(Build(records, 2), "three");
  EXPECT_EQ(Build(records, 3), "");
}

TEST_F(TickerBuild, FollowsTheClock) {
  const std::vector<TickerRecord> records = {
      MakeRecord("6/1/2025 12:00 PM", "6/1/2025 12:10 PM", 1000, "ALL", "window")};
  g_tickerNow = LocalTime(2025, 6, 1, 11, 59);
  EXPECT_EQ(Build(records, 0), "");
  g_tickerNow = LocalTime(2025, 6, 1, 12, 5);
  EXPECT_EQ(Build(records, 0), "window");
  g_tickerNow = LocalTime(2025, 6, 1, 12, 11);
  EXPECT_EQ(Build(records, 0), "");
}

// Sets the process's time zone for one scope and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(TickerBuild, TimesAreTheLocalClocksInSummerAndWinter) {
  struct Case {
    const char* name;
    const char* zone;  // POSIX rules, so no time zone database is needed
    const char* start;
    const char* end;
    std::time_t startUtc;  // the start as seconds since 1970, worked out by hand
  };
  const Case cases[] = {
      {"Berlin in summer", "CET-1CEST,M3.5.0,M10.5.0/3", "6/1/2025 12:00 PM", "6/1/2025 12:10 PM",
       1748772000},  // 10:00 UTC
      {"Berlin in winter", "CET-1CEST,M3.5.0,M10.5.0/3", "1/15/2025 12:00 PM", "1/15/2025 12:10 PM",
       1736938800},  // 11:00 UTC
      {"New York in summer", "EST5EDT,M3.2.0,M11.1.0", "6/1/2025 12:00 PM", "6/1/2025 12:10 PM",
       1748793600},  // 16:00 UTC
      {"no summer time", "UTC0", "6/1/2025 12:00 PM", "6/1/2025 12:10 PM", 1748779200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedTimeZone zone(c.zone);
    const std::vector<TickerRecord> records = {MakeRecord(c.start, c.end, 1000, "ALL", "window")};
    g_tickerNow = c.startUtc - 60;
    EXPECT_EQ(Build(records, 0), "");
    g_tickerNow = c.startUtc;
    EXPECT_EQ(Build(records, 0), "window");
    g_tickerNow = c.startUtc + 10 * 60;
    EXPECT_EQ(Build(records, 0), "window");
    g_tickerNow = c.startUtc + 11 * 60;
    EXPECT_EQ(Build(records, 0), "");
  }
}

TEST_F(TickerBuild, TimesThatCannotBeRepresentedNeverShow) {
  TickerRecord r = MakeRecord("1/1/2000 1:00 AM", "12/31/2099 11:00 PM", 30, "ALL", "x");
  ASSERT_TRUE(ParseTickerDateTime("99999999999/1/99999999999 1:00", r.end));
  std::tm probe = r.end;
  ASSERT_EQ(std::mktime(&probe), static_cast<std::time_t>(-1));  // the year overflows
  EXPECT_EQ(Build({r}, 0), "");
}

TEST_F(TickerBuild, WithoutTagsNothingShows) {
  ticker.tags.clear();
  EXPECT_EQ(Build({MakeRecord("1/1/2000 1:00 AM", "12/31/2099 11:00 PM", 30, "ALL", "x")}, 0), "");
}

}  // namespace
}  // namespace quillon
