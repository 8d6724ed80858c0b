// Calibration against the practice table's game on the fake desktop, on the virtual clock:
// the set it builds, the person's answers checked against each other and the screen, and
// the ways it stops (a vanished canvas, a hung game, the time limit, answers running out).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <random>

#include "calibrate/Calibrator.h"
#include "monitor/GameMonitor.h"
#include "sim/TableArt.h"
#include "tests/unit/calibrate/PlayableTable.h"

namespace quillon::calibrate {
namespace {

namespace fs = std::filesystem;
using testing::PlayableTable;

Card ToCard(table::Card card) {
  return *ParseCard(table::FormatCard(card));
}

// Tells the truth about what the table shows, optionally changed by `edit` for one hand.
class TableAnswers : public AnswerSource {
 public:
  explicit TableAnswers(PlayableTable& table) : table_(table) {}
  std::function<void(int hand, HandAnswer&)> edit;
  std::vector<HandQuestion> asked;

  bool Answer(const HandQuestion& question, HandAnswer& answer, std::string&) override {
    std::array<Card, 5> cards{};
    for (int i = 0; i < 5; ++i) cards[i] = ToCard(table_.View().cards[i]);
    answer.cards = cards;
    answer.tokens = table_.View().tokens;
    if (edit) edit(question.hand, answer);
    asked.push_back(question);
    asked.back().cardBand = {};
    asked.back().tokenField = {};
    return true;
  }

 private:
  PlayableTable& table_;
};

std::vector<table::PresetDeal> Deals(const std::vector<std::string>& hands) {
  std::string text;
  for (const auto& h : hands) text += h + "\n";
  std::vector<table::PresetDeal> deals;
  std::string error;
  EXPECT_TRUE(table::ParseDeals(text, deals, error)) << error;
  return deals;
}

std::vector<std::uint8_t> Bytes(const DibImage& image) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(EncodeBmp(image, out));
  return out;
}

struct Outcome {
  bool ok = false;
  std::string error;
  std::vector<std::string> said;
  ReferenceSet set;
  std::vector<std::string> readBack;
};

Outcome Calibrate(PlayableTable& table, AnswerSource& answers, CalibrationOptions options = {}) {
  Outcome out;
  Calibrator calibrator(
      table.desk, answers, [&out](const std::string& line) { out.said.push_back(line); }, options);
  out.ok = calibrator.Run(out.set, out.error);
  out.readBack = calibrator.readBack();
  return out;
}

bool Said(const Outcome& out, const std::string& text) {
  for (const auto& line : out.said) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class CalibratorTest : public ::testing::Test {
 protected:
  void TearDown() override { table::UseBuiltInArt(); }
};

// On the standard table the set built is byte for byte the compiled-in one.
TEST_F(CalibratorTest, StandardTableGivesTheCompiledInSet) {
  PlayableTable table;
  TableAnswers answers(table);
  const Outcome out = Calibrate(table, answers);
  ASSERT_TRUE(out.ok) << out.error;
  ReferenceSet compiled;
  ASSERT_TRUE(LoadCompiledReferences(compiled));
  for (int i = 0; i < kReferenceCount; ++i) {
    EXPECT_EQ(Bytes(out.set.images[i]), Bytes(compiled.images[i])) << kReferenceSpecs[i].file;
  }
  ASSERT_EQ(out.readBack.size(), 2u);
  EXPECT_NE(out.readBack[0].find("HandDealt=1"), std::string::npos) << out.readBack[0];
  EXPECT_NE(out.readBack[1].find("ReadyToDeal=1, bet 1"), std::string::npos) << out.readBack[1];
  // It played at a bet of 1 only: one token per hand plus what the hands paid.
  EXPECT_EQ(table.View().bet, 1);
  EXPECT_GE(answers.asked.size(), 6u);
}

// The alternative art: every picture differs from the compiled-in one, and a monitor with the
// new set reads that table while the compiled-in set finds no game there.
TEST_F(CalibratorTest, AlternativeArtGivesASetThatReadsIt) {
  std::string error;
  ASSERT_TRUE(table::UseArtFolder(QUILLON_SOURCE_DIR "/sim/art-alt", error)) << error;
  PlayableTable table;
  TableAnswers answers(table);
  const Outcome out = Calibrate(table, answers);
  ASSERT_TRUE(out.ok) << out.error;
  ReferenceSet compiled;
  ASSERT_TRUE(LoadCompiledReferences(compiled));
  for (int i = 0; i < kReferenceCount; ++i) {
    EXPECT_NE(Bytes(out.set.images[i]), Bytes(compiled.images[i])) << kReferenceSpecs[i].file;
  }
  CGameMonitor standard(table.desk);
  EXPECT_FALSE(standard.FindGameWindow());
  CGameMonitor calibrated(table.desk, out.set);
  ASSERT_TRUE(calibrated.FindGameWindow());
  EXPECT_EQ(calibrated.ClassifyScreen(), ReadyToDeal);
}

// Hands with nothing new are still dealt but not asked about when the source gives nothing;
// the questions mark exactly the positions whose marks were not seen before.
TEST_F(CalibratorTest, AsksOnlyAboutNewMarksAndDigits) {
  table::TableOptions options;
  options.deals = Deals({"As Kd 7c 2h 9s 3c 3d 3h 3s 4c", "As Kd 7c 2h 9s 3c 3d 3h 3s 4c",
                         "As Qd 7c 2h 9s 3c 3d 3h 3s 4c"});
  PlayableTable table(options);
  TableAnswers answers(table);
  answers.edit = [](int hand, HandAnswer& a) {
    if (hand == 2) a.cards.reset();  // not asked about the cards: known from hand 1
    if (hand == 3) a.cards.reset();  // asked, but no answer
  };
  const Outcome out = Calibrate(table, answers);
  ASSERT_EQ(answers.asked.size(), 3u);
  EXPECT_TRUE(answers.asked[0].cardsNeeded);
  EXPECT_TRUE(answers.asked[0].tokensNeeded);  // 999: the 9 is new
  EXPECT_EQ(answers.asked[0].newCard, (std::array<bool, 5>{true, true, true, true, true}));
  // Hand 2 shows the same cards; hand 1's draw made four threes, so 1018 brings new digits.
  EXPECT_FALSE(answers.asked[1].cardsNeeded);
  EXPECT_TRUE(answers.asked[1].tokensNeeded);
  EXPECT_TRUE(Said(out, "hand 2: As Kd 7c 2h 9s, 1018 tokens; still to see:"));
  EXPECT_EQ(answers.asked[2].newCard, (std::array<bool, 5>{false, true, false, false, false}));
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("hand 3: the cards were not given"), std::string::npos) << out.error;
}

// Answers that contradict each other or the screen name both hands involved.
TEST_F(CalibratorTest, ContradictingAnswersNameBothHands) {
  struct Case {
    const char* name;
    std::vector<std::string> deals;
    std::function<void(int, HandAnswer&)> edit;
    std::string expected;
  };
  const Case cases[] = {
      {"one mark named as two suits",
       {"As Kd 7c 2h 9s 3c 4d 6h 8s Tc", "Ad Kh As 2d 9c 3c 4d 6h 8s Tc"},
       [](int hand, HandAnswer& a) {
         if (hand == 2) (*a.cards)[2] = *ParseCard("Ac");
       },
       "hand 2, card 3 named Ac: its suit mark is the one named spades in hand 1"},
      {"two marks named as one card",
       {"As Ks 7c 2h 9s 3c 4d 6h 8s Tc", "Ad Kh Qs 2d 9c 3c 4d 6h 8s Tc"},
       [](int hand, HandAnswer& a) {
         if (hand == 2) (*a.cards)[2] = *ParseCard("Ks");
       },
       "hand 2, card 3 named Ks: its rank mark differs from the K (black) named in hand 1"},
      {"a token count with too many digits",
       {"As Kd 7c 2h 9s 3c 4d 6h 8s Tc"},
       [](int hand, HandAnswer& a) {
         if (hand == 1) a.tokens = 9999;
       },
       "hand 1: the token field shows 3 digits, but the count given, 9999, has 4"},
      {"a digit named as another",
       {"As Kd 7c 2h 9s 3c 4d 6h 8s Tc", "Ad Kh Qs 2d 9c 3c 4d 6h 8s Tc"},
       [](int hand, HandAnswer& a) {
         if (hand == 2) a.tokens = 989;  // the field shows 998
       },
       "hand 2: the token count 989 puts a 9 where the field shows another picture than the "
       "9 of hand 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::TableOptions options;
    options.deals = Deals(c.deals);
    PlayableTable table(options);
    TableAnswers answers(table);
    answers.edit = c.edit;
    const Outcome out = Calibrate(table, answers);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find(c.expected), std::string::npos) << out.error;
  }
}

// A font without a glyph for the 3 draws the 3 like the 2: naming both is caught.
TEST_F(CalibratorTest, AMissingGlyphMakesTwoRanksOneMark) {
  const fs::path dir = fs::temp_directory_path() / "quillon-art-missing-3";
  fs::create_directories(dir);
  {
    std::ifstream in(QUILLON_SOURCE_DIR "/sim/art/rank_glyphs.pgm", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t header = bytes.size() - 140 * 20;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) bytes[header + y * 140 + x] = 0;  // the 2 and the 3
    }
    std::ofstream(dir / "rank_glyphs.pgm", std::ios::binary) << bytes;
  }
  std::string error;
  ASSERT_TRUE(table::UseArtFolder(dir.string(), error)) << error;
  table::TableOptions options;
  options.deals = Deals({"2s Kd 7c 5h 9s 3c 4d 6h 8s Tc", "3c Kh Qs 2d 9c 3d 3h 3s 4c 4d"});
  PlayableTable table(options);
  TableAnswers answers(table);
  const Outcome out = Calibrate(table, answers);
  fs::remove_all(dir);
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.error.find("hand 2, card 1 named 3c: its rank mark is the one named 2 (black) "
                           "in hand 1"),
            std::string::npos)
      << out.error;
}

// The ways a calibration stops without a set.
TEST_F(CalibratorTest, StopsWithAClearErrorWhenTheGameGoesAwayHangsOrTimeRunsOut) {
  struct Case {
    const char* name;
    std::function<void(PlayableTable&)> arrange;
    CalibrationOptions options;
    std::string expected;
  };
  CalibrationOptions shortLimit;
  shortLimit.timeLimitMs = 4 * 1000;
  const Case cases[] = {
      {"canvas closes after the second deal",
       [](PlayableTable& t) {
         t.OnClick([&t](int dealt) {
           if (dealt == 2) t.desk.DestroyWindow(t.browser);
         });
       },
       {},
       "the game window disappeared"},
      {"game hangs",
       [](PlayableTable& t) { t.Freeze(true); },
       {},
       "the game did not show a new bet after BET ONE"},
      {"time limit", [](PlayableTable&) {}, shortLimit, "the time limit of 4 seconds ran out"},
      {"no canvas",
       [](PlayableTable& t) { t.desk.DestroyWindow(t.browser); },
       {},
       "no game window (a window of class SunAwtCanvas) is open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayableTable table;
    c.arrange(table);
    TableAnswers answers(table);
    const Outcome out = Calibrate(table, answers, c.options);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find(c.expected), std::string::npos) << out.error;
  }
}

// ---------------------------------------------------------------------------------------
// A game drawn into a page, found from a point on its BET ONE button

// Outcome of a calibration of a game drawn into a page, shown by `point` (null: asked for).
Outcome CalibrateInPage(PlayableTable& table, AnswerSource& answers,
                        std::optional<PortPoint> point,
                        Calibrator::AskForBetOne ask = nullptr) {
  Outcome out;
  Calibrator calibrator(table.desk, answers,
                        [&out](const std::string& line) { out.said.push_back(line); });
  if (point) calibrator.SetBetOneAt(*point);
  if (ask) calibrator.SetAskForBetOne(std::move(ask));
  out.ok = calibrator.Run(out.set, out.error);
  out.readBack = calibrator.readBack();
  return out;
}

constexpr PortPoint kPageOrigin{97, 83};

// Every press the desktop saw, in screen pixels.
std::vector<PortPoint> Presses(PlayableTable& table) {
  std::vector<PortPoint> presses;
  for (const auto& e : table.desk.Events()) {
    if (e.kind == FakeDesktop::InputEvent::Down) presses.push_back(e.pixel);
  }
  return presses;
}

// Any point of BET ONE, its corners included, leads to the canvas's exact origin; the set then
// finds and reads the game by its picture there, and no click of the whole calibration landed
// outside the canvas.
TEST_F(CalibratorTest, APointOnBetOneFindsTheExactOriginOfAGameInAPage) {
  std::string error;
  ASSERT_TRUE(table::UseArtFolder(QUILLON_SOURCE_DIR "/sim/art-alt", error)) << error;
  const struct {
    const char* name;
    PortPoint onButton;  // canvas coordinates
  } cases[] = {
      {"top-left corner", {23, 317}},
      {"bottom-right corner", {112, 335}},
      {"middle", {70, 326}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayableTable table = PlayableTable::InPage(kPageOrigin);
    TableAnswers answers(table);
    const PortRect canvas = table.CanvasOnScreen();
    const Outcome out = CalibrateInPage(
        table, answers, PortPoint{canvas.left + c.onButton.x, canvas.top + c.onButton.y});
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_TRUE(Said(out, "at canvas origin 97,83 after ")) << out.said[1];
    ASSERT_EQ(out.readBack.size(), 2u);
    EXPECT_NE(out.readBack[1].find("ReadyToDeal=1, bet 1"), std::string::npos);
    EXPECT_EQ(table.View().bet, 1);
    for (const PortPoint p : Presses(table)) {
      EXPECT_TRUE(p.x >= canvas.left && p.x < canvas.right && p.y >= canvas.top &&
                  p.y < canvas.bottom)
          << p.x << "," << p.y;
    }
    CGameMonitor monitor(table.desk, out.set);
    ASSERT_TRUE(monitor.FindGame());
    EXPECT_EQ(monitor.location().how, GameLocation::kByPicture);
    EXPECT_EQ(monitor.location().origin, kPageOrigin);
    EXPECT_EQ(monitor.ClassifyScreen(), ReadyToDeal);
  }
}

// Without a window of the applet's class the person is asked to point; the time taken to do
// so does not count against the limit.
TEST_F(CalibratorTest, WithoutTheAppletsWindowThePersonPointsAtBetOne) {
  PlayableTable table = PlayableTable::InPage(kPageOrigin);
  TableAnswers answers(table);
  int asked = 0;
  const PortRect canvas = table.CanvasOnScreen();
  CalibrationOptions options;
  const Outcome out = CalibrateInPage(table, answers, std::nullopt,
                                      [&](PortPoint& at, std::string&) {
                                        ++asked;
                                        table.desk.Advance(options.timeLimitMs + 1000);
                                        at = {canvas.left + 60, canvas.top + 330};
                                        return true;
                                      });
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(asked, 1);
  // With the applet's window there, nobody is asked.
  PlayableTable applet;
  TableAnswers appletAnswers(applet);
  const Outcome classic = CalibrateInPage(applet, appletAnswers, std::nullopt,
                                          [&](PortPoint&, std::string&) {
                                            ++asked;
                                            return false;
                                          });
  EXPECT_TRUE(classic.ok) << classic.error;
  EXPECT_EQ(asked, 1);
}

// A point that cannot be on the game, or a game that does not answer as BET ONE does, stops
// the calibration with a message saying so; and a page that scrolls during play is noticed.
TEST_F(CalibratorTest, APointNotOnBetOneStopsWithAClearError) {
  const PortRect c{40 + kPageOrigin.x, 30 + kPageOrigin.y, 40 + kPageOrigin.x + 540,
                   30 + kPageOrigin.y + 350};  // the canvas on the screen
  const struct {
    const char* name;
    PortPoint at;
    std::function<void(PlayableTable&)> arrange;
    std::string expected;
    bool clicks;  // whether the game could be clicked at all
  } cases[] = {
      {"off the screen", {1280, 10}, nullptr, "the point 1280,10 is off the screen (1280x1024)",
       false},
      {"on no window", {1000, 900}, nullptr, "no window is at 1000,900", false},
      {"where the game could not lie whole in the window",
       {45, 40},
       nullptr,
       "cannot show the game with its BET ONE button there",
       false},
      {"on the page beside the game",
       {c.left - 5, c.bottom - 20},
       nullptr,
       "the game did not react to a click at",
       true},
      {"on the game left of BET ONE", {c.left + 10, c.top + 325}, nullptr,
       "the game did not react to a click at", true},
      {"on BET MAX", {c.left + 155, c.top + 325}, nullptr,
       "does not answer clicks as BET ONE does", true},
      {"on a game that hangs", {c.left + 60, c.top + 325},
       [](PlayableTable& t) { t.Freeze(true); }, "the game did not react to a click at", true},
      {"on a page that scrolls after the second deal",
       {c.left + 60, c.top + 325},
       [](PlayableTable& t) {
         t.OnClick([&t](int dealt) {
           if (dealt == 2) t.MoveInPage({kPageOrigin.x, kPageOrigin.y - 40});
         });
       },
       "the game moved in its window",
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    PlayableTable table = PlayableTable::InPage(kPageOrigin);
    if (k.arrange) k.arrange(table);
    TableAnswers answers(table);
    const Outcome out = CalibrateInPage(table, answers, k.at);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.error.find(k.expected), std::string::npos) << out.error;
    EXPECT_EQ(!Presses(table).empty(), k.clicks);
  }
}

// A person who takes a minute over every answer still finishes within a limit of two.
TEST_F(CalibratorTest, TimeSpentAnsweringDoesNotCountAgainstTheLimit) {
  PlayableTable table;
  TableAnswers answers(table);
  answers.edit = [&table](int, HandAnswer&) { table.desk.Advance(60 * 1000); };
  CalibrationOptions options;
  options.timeLimitMs = 2 * 60 * 1000;
  const Outcome out = Calibrate(table, answers, options);
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_GT(answers.asked.size(), 2u);
}

TEST_F(CalibratorTest, ScriptedAnswersRunOutWithAClearError) {
  table::TableOptions options;
  options.deals = Deals({"As Kd 7c 2h 9s 3c 4d 6h 8s Tc", "Ad Kh Qs 2d 9c 3c 4d 6h 8s Tc"});
  PlayableTable table(options);
  ScriptedAnswers answers({"As Kd 7c 2h 9s 999", "", "Ad Kh Qs 2d 9c 998"});
  const Outcome out = Calibrate(table, answers);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error,
            "the answers ran out at hand 3: add a line for it (its five cards and the "
            "token count)");
  EXPECT_TRUE(Said(out, "hand 2: Ad Kh Qs 2d 9c, 998 tokens; still to see: ranks"));
}

TEST(AnswerLineTest, ReadsFiveCardsAndACount) {
  HandAnswer answer;
  std::string error;
  ASSERT_TRUE(ParseAnswerLine("  As Td 7C Jk 2h   999 ", answer, error)) << error;
  EXPECT_EQ(FormatCard((*answer.cards)[1]), "Td");
  EXPECT_EQ(FormatCard((*answer.cards)[3]), "Jk");
  EXPECT_EQ(*answer.tokens, 999);
  const std::pair<const char*, const char*> bad[] = {
      {"As Td 7c Jk 2h", "wants five cards and the token count"},
      {"As Td 7c Jk 2h 999 1", "wants five cards and the token count"},
      {"As Td 1c Jk 2h 999", "\"1c\" is not a card"},
      {"As Td As Jk 2h 999", "As appears twice"},
      {"As Td 7c Jk 2h 9x9", "\"9x9\" is not a token count"},
      {"As Td 7c Jk 2h -1", "\"-1\" is not a token count"},
      {"As Td 7c Jk 2h 123456789012", "is not a token count"},
  };
  for (const auto& [line, expected] : bad) {
    HandAnswer a;
    EXPECT_FALSE(ParseAnswerLine(line, a, error)) << line;
    EXPECT_NE(error.find(expected), std::string::npos) << line << ": " << error;
  }
  // The cards alone, as the person types them: no count is mentioned.
  std::array<Card, 5> cards{};
  ASSERT_TRUE(ParseCardsLine("Jk 2h As Td 7c", cards, error)) << error;
  EXPECT_EQ(FormatCard(cards[0]), "Jk");
  EXPECT_FALSE(ParseCardsLine("7d 2c Kh 9s", cards, error));
  EXPECT_EQ(error, "wants the five cards, e.g. \"As Td 7c Jk 2h\", not \"7d 2c Kh 9s\"");
  EXPECT_FALSE(ParseCardsLine("7d 2c Kh 9s 2c", cards, error));
  EXPECT_EQ(error, "2c appears twice");
}

TEST(WriteReferenceFolderTest, WritesAWholeSetAndKeepsTheOldOneOnFailure) {
  const fs::path root =
      fs::temp_directory_path() / ("quillon-write-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(fs::create_directory(root)) << root.string();
  ReferenceSet compiled;
  ASSERT_TRUE(LoadCompiledReferences(compiled));
  const fs::path target = root / "data" / "references";
  std::string error, note;
  ASSERT_EQ(WriteReferenceFolder(compiled, target.string(), error, note), WriteOutcome::kWritten)
      << error;
  ReferenceSet back;
  std::vector<std::string> problems;
  LoadReferenceFolder(target.string(), back, problems);
  EXPECT_TRUE(problems.empty());
  for (int i = 0; i < kReferenceCount; ++i) {
    EXPECT_EQ(back.origins[i], (target / kReferenceSpecs[i].file).string());
    EXPECT_EQ(Bytes(back.images[i]), Bytes(compiled.images[i]));
  }
  // Replacing: the earlier set goes, nothing is left beside the folder.
  ASSERT_EQ(WriteReferenceFolder(compiled, target.string(), error, note), WriteOutcome::kWritten)
      << error;
  EXPECT_EQ(note, "");
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
            1);
  // A set with a missing picture is not written, and the old set stays whole.
  ReferenceSet broken;
  ASSERT_TRUE(LoadCompiledReferences(broken));
  Free(broken.images[kRefHeld]);
  EXPECT_EQ(WriteReferenceFolder(broken, target.string(), error, note), WriteOutcome::kFailed);
  EXPECT_NE(error.find("held.bmp: cannot be written"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(target / "held.bmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
            1);
  fs::remove_all(root);
}

}  // namespace
}  // namespace quillon::calibrate
