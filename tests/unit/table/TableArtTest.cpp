// The table's compiled-in art: every picture it draws is there, and the reader refuses
// anything that is not the two formats it was written in.
#include <gtest/gtest.h>

#include <string>

#include "sim/TableArt.h"

namespace quillon::table {
namespace {

TEST(TableArtTest, EveryPieceTheTableDrawsIsCompiledIn) {
  struct Piece {
    const char* name;
    int width, height, channels;
  };
  const Piece pieces[] = {
      {"token_digits", 100, 13, 1}, {"bet_digits", 30, 9, 1},     {"rank_glyphs", 140, 20, 1},
      {"font_small", 384, 7, 1},    {"font_big", 512, 9, 1},      {"suits_small", 75, 10, 1},
      {"suits_big", 128, 32, 1},    {"emblem", 56, 56, 4},        {"jester", 46, 50, 4},
      {"card_back", 69, 92, 4},     {"card_face", 69, 92, 4},     {"held", 47, 16, 4},
      {"button_bet_one", 90, 19, 4}, {"button_bet_one_off", 90, 19, 4},
      {"button_bet_max", 90, 19, 4}, {"button_bet_max_off", 90, 19, 4},
      {"button_deal", 62, 19, 4},   {"button_deal_off", 62, 19, 4}, {"button_draw", 62, 19, 4},
      {"answer_yes", 29, 21, 4},    {"answer_no", 29, 21, 4},
  };
  for (const Piece& p : pieces) {
    const ArtImage& art = Art(p.name);
    EXPECT_EQ(art.width, p.width) << p.name;
    EXPECT_EQ(art.height, p.height) << p.name;
    EXPECT_EQ(art.channels, p.channels) << p.name;
  }
  EXPECT_TRUE(Art("no_such_art").empty());
}

TEST(TableArtTest, ReaderAcceptsItsTwoFormatsAndRefusesTheRest) {
  auto parse = [](const std::string& bytes, ArtImage& out) {
    return ParseArt(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
  };
  ArtImage image;
  ASSERT_TRUE(parse(std::string("P5\n2 1\n255\n") + '\x00' + '\xff', image));
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(*image.At(1, 0), 255);
  ASSERT_TRUE(parse("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\nabcd",
                    image));
  EXPECT_EQ(image.channels, 4);
  EXPECT_EQ(image.At(0, 0)[3], 'd');

  const std::string bad[] = {
      "",
      "P6\n1 1\n255\nabc",                  // colour without alpha is not ours
      "P5\n2 1\n255\n\x01",                 // one byte short
      "P5\n2 1\n255\n\x01\x02\x03",         // one byte over
      "P5\n2 1\n65535\n\x01\x02\x03\x04",   // 16-bit samples
      "P5\n0 1\n255\n",                     // empty
      "P5\n99999999 99999999\n255\n",       // absurd size
      "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\nabc",
      "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n",  // no ENDHDR
      "P5\n-2 1\n255\nab",
  };
  for (const std::string& b : bad) {
    ArtImage untouched;
    untouched.width = 7;
    EXPECT_FALSE(parse(b, untouched)) << b;
    EXPECT_EQ(untouched.width, 7) << b;
  }
}

}  // namespace
}  // namespace quillon::table
