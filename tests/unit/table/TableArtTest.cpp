// The table's compiled-in art: every picture it draws is there, and the reader refuses
// anything that is not the two formats it was written in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "sim/TableArt.h"
#include "tests/support/FileBytes.h"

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

namespace quillon::table {
namespace {

namespace fs = std::filesystem;

bool SameAsFile(const ArtImage& art, const fs::path& path) {
  const std::string bytes = test::ReadAll(path);
  ArtImage parsed;
  return ParseArt(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), parsed) &&
         parsed.data == art.data && parsed.width == art.width;
}

class ArtFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillon-art-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    UseBuiltInArt();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  const fs::path builtIn_ = QUILLON_SOURCE_DIR "/sim/art";
  const fs::path alt_ = QUILLON_SOURCE_DIR "/sim/art-alt";
};

TEST_F(ArtFolderTest, AFullFolderReplacesEveryPieceAndBuiltInComesBack) {
  std::string error;
  ASSERT_TRUE(UseArtFolder(alt_.string(), error)) << error;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(alt_)) {
    ++files;
    const std::string name = entry.path().stem().string();
    EXPECT_TRUE(SameAsFile(Art(name), entry.path())) << name;
    // The pay table's small lettering is the one piece both skins share.
    if (name != "font_small") {
      EXPECT_FALSE(SameAsFile(Art(name), builtIn_ / entry.path().filename())) << name;
    }
  }
  EXPECT_EQ(files, 21);
  UseBuiltInArt();
  EXPECT_TRUE(SameAsFile(Art("card_face"), builtIn_ / "card_face.pam"));
}

TEST_F(ArtFolderTest, APartialFolderReplacesOnlyItsFiles) {
  fs::copy_file(alt_ / "held.pam", dir_ / "held.pam");
  std::string error;
  ASSERT_TRUE(UseArtFolder(dir_.string(), error)) << error;
  EXPECT_TRUE(SameAsFile(Art("held"), alt_ / "held.pam"));
  EXPECT_TRUE(SameAsFile(Art("card_face"), builtIn_ / "card_face.pam"));
}

// A bad file refuses the whole folder and leaves the art in use as it was.
TEST_F(ArtFolderTest, BadFilesAreRefusedWithTheirNameAndReason) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { std::ofstream(dir_ / "held.pam", std::ios::binary) << "P7\nnonsense"; },
       "held.pam: not a binary PGM (P5) or RGBA PAM (P7)"},
      {[&] { fs::copy_file(builtIn_ / "answer_no.pam", dir_ / "held.pam"); },
       "held.pam: is 29x21 picture, the table needs a 47x16 picture"},
      {[&] {
         std::ofstream(dir_ / "bet_digits.pgm", std::ios::binary)
             << std::string("P5\n30 9\n255\n") + std::string(270, 'x');
       },
       ""},  // a well-formed mask of the right size is fine
  };
  std::string error;
  ASSERT_TRUE(UseArtFolder(alt_.string(), error)) << error;
  for (const auto& [make, expected] : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    make();
    const bool used = UseArtFolder(dir_.string(), error);
    EXPECT_EQ(used, expected.empty()) << error;
    if (!used) {
      EXPECT_NE(error.find((dir_ / expected).string()), std::string::npos) << error;
      EXPECT_TRUE(SameAsFile(Art("held"), alt_ / "held.pam"));
    }
  }
  EXPECT_FALSE(UseArtFolder((dir_ / "missing").string(), error));
  EXPECT_NE(error.find("not a folder"), std::string::npos);
}

}  // namespace
}  // namespace quillon::table
