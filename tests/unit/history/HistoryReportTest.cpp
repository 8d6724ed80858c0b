// What quillon-history prints, from rows made here: the summary's figures, the hands as text,
// CSV and JSON, and the quoting of both machine formats.
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/HandValuer.h"
#include "history/HistoryReport.h"
#include "tests/support/UtcTimeZone.h"
#include "tests/unit/history/HistoryFixtures.h"

namespace quillon::history {
namespace {

using testing::Seen;

std::vector<HandRow> Rows() {
  const HandValuer valuer(FullPayTable());
  std::vector<HandRow> rows;
  rows.push_back(valuer.Describe(Seen("2h 7h 9h Jh Kh", "11111", "2h 7h 9h Jh Kh", 2, 100, 110),
                                 kChooserAutoplay));
  rows.push_back(valuer.Describe(Seen("2h 7h 9h Jh Kh", "00000", "3c 4d 8s Tc Qd", 2, 108, 108),
                                 kChooserPerson));
  ObservedHand lost;
  lost.dealt = testing::Hand("As 8d 3c Jk Td", "10010");
  lost.bet = 5;
  rows.push_back(valuer.Describe(lost, kChooserPerson));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = static_cast<std::int64_t>(i) + 1;
    rows[i].session = 1;
    rows[i].time = "2026-12-13 10:0" + std::to_string(i) + ":00";
  }
  return rows;
}

TEST(HistoryReport, SummaryCountsCompleteHandsOnly) {
  const std::vector<HandRow> rows = Rows();
  const Summary s = Summarize(rows);
  EXPECT_EQ(s.hands, 3);
  EXPECT_EQ(s.incomplete, 1);
  EXPECT_EQ(s.tokensBet, 4);
  EXPECT_EQ(s.tokensWon, 10);
  EXPECT_EQ(s.mistakes, 1);
  EXPECT_DOUBLE_EQ(s.cost, *rows[1].cost);
  EXPECT_DOUBLE_EQ(s.bestValue, 20.0);
  EXPECT_DOUBLE_EQ(s.madeValue, 10.0 + *rows[1].madeValue);
  EXPECT_EQ(s.finals[static_cast<int>(HandCategory::kFlush)], 1);
  EXPECT_EQ(s.finals[static_cast<int>(HandCategory::kNothing)], 1);
  const std::string text = FormatSummary(s);
  EXPECT_NE(text.find("Hands:              3 (2 complete, 1 incomplete)\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Return:             250.00%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Expected return of best play:      500.00%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Mistakes:           1, costing "), std::string::npos) << text;
}

TEST(HistoryReport, HandsAsTextShowTheIncompleteOnes) {
  quillon::test::UseUtcAsLocalTime();
  const std::string text = FormatHandsText(Rows());
  EXPECT_NE(text.find("     1    1  2026-12-13 10:00:00    2  2h 7h 9h Jh Kh  11111  "
                      "2h 7h 9h Jh Kh  flush                   10  autoplay  11111  0.000000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(incomplete)"), std::string::npos) << text;
  EXPECT_EQ(FormatHandsText({}), "No hands.\n");
}

TEST(HistoryReport, CsvHasAHeaderAndOneRecordPerHand) {
  const std::string csv = FormatHandsCsv(Rows());
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "id,session,time,complete,bet,tokens_before,tokens_after,dealt,held,final,category,"
            "payout,chooser,rules_hold,best_hold,best_value,made_value,rules_value,cost");
  EXPECT_NE(csv.find("\r\n1,1,2026-12-13T10:00:00Z,1,2,100,110,2h 7h 9h Jh Kh,11111,"
                     "2h 7h 9h Jh Kh,flush,10,autoplay,11111,11111,10.000000,10.000000,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n3,1,2026-12-13T10:02:00Z,0,5,,,As 8d 3c Jk Td,10010,,,,person,"),
            std::string::npos)
      << csv;
}

TEST(HistoryReport, CsvFieldsAreQuotedWhereNeeded) {
  EXPECT_EQ(CsvField("full-pay"), "full-pay");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

TEST(HistoryReport, JsonStringsAreEscaped) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString(std::string("\x01\n\x7f", 3)), "\"\\u0001\\u000a\\u007f\"");
  EXPECT_EQ(JsonString("K\xE2\x99\xA6"), "\"K\xE2\x99\xA6\"");  // K and a diamond, UTF-8
  EXPECT_EQ(JsonString("\xFF"
                       "x\xC3"),
            "\"\xEF\xBF\xBDx\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // a surrogate
}

TEST(HistoryReport, JsonHandsUseNullForWhatIsUnknown) {
  const std::string json = FormatHandsJson(Rows());
  EXPECT_EQ(json.front(), '[');
  EXPECT_NE(json.find("{\"id\":1,\"session\":1,\"time\":\"2026-12-13T10:00:00Z\",\"complete\":"
                      "true,\"bet\":2,\"tokens_before\":100,\"tokens_after\":110,\"dealt\":[\"2h\","
                      "\"7h\",\"9h\",\"Jh\",\"Kh\"],\"held\":[1,1,1,1,1],\"final\":[\"2h\",\"7h\","
                      "\"9h\",\"Jh\",\"Kh\"],\"category\":\"flush\",\"payout\":10,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"complete\":false,\"bet\":5,\"tokens_before\":null,\"tokens_after\":null,"
                      "\"dealt\":[\"As\",\"8d\",\"3c\",\"Jk\",\"Td\"],\"held\":[1,0,0,1,0],"
                      "\"final\":null,\"category\":null,\"payout\":null,\"chooser\":\"person\""),
            std::string::npos)
      << json;
  EXPECT_EQ(FormatHandsJson({}), "[]\n");
}

}  // namespace
}  // namespace quillon::history
