#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quillon {
namespace {

TEST(IniFile, ParsesSignedDecimalsLikeTheProfileFunctions) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},         {"4500", 4500},         {"-1", -1},           {"+7", 7},
      {"  12  ", 12},   {"12abc", 12},          {"abc", 0},           {"", 0},
      {"-", 0},         {"2147483647", kMax},   {"2147483648", kMax}, {"99999999999999999999", kMax},
      {"-2147483648", kMin}, {"-2147483649", kMin}, {"-99999999999999999999", kMin},
      {"0x10", 0},      {"1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(IniFile::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniFile, MatchesSectionsAndKeysWithoutCaseAndTakesTheFirst) {
  const IniFile ini(
      "top=1\n"
      "[ Sound ]\n"
      "  soundfile: =  a b.wav  \n"
      "SoundFile:=second.wav\n"
      "[sound]\n"
      "Other:=x\n");
  EXPECT_EQ(ini.GetString("SOUND", "SoundFile:"), "a b.wav");
  // Only the first section of that name is searched.
  EXPECT_EQ(ini.GetString("SOUND", "Other:"), std::nullopt);
  // Lines before the first header belong to no section.
  EXPECT_EQ(ini.GetString("", "top"), std::nullopt);
  EXPECT_EQ(ini.GetInt("SOUND", "Missing:", -9), -9);
}

TEST(IniFile, WritesKeepEverythingElseByteForByte) {
  IniFile ini(
      "\xEF\xBB\xBF[A]\r\n"
      "; note\r\n"
      "k1 =  old\r\n"
      "\r\n"
      "[B]\r\n"
      "x=1");  // no line break at the end
  ini.SetString("a", "K1", "new");      // rewritten in place, own spelling kept
  ini.SetString("A", "k2", "two");      // after the last entry, before the blank line
  ini.SetString("B", "y", "2");         // after an unterminated last line
  ini.SetString("C", "z", "3\nw=4");    // new section; the value stops at the line break
  EXPECT_EQ(ini.Text(),
            "\xEF\xBB\xBF[A]\r\n"
            "; note\r\n"
            "k1 =  new\r\n"
            "k2=two\r\n"
            "\r\n"
            "[B]\r\n"
            "x=1\r\n"
            "y=2\r\n"
            "[C]\r\n"
            "z=3\r\n");
  EXPECT_EQ(IniFile(ini.Text()).GetString("c", "w"), std::nullopt);
}

TEST(IniFile, RewritingAnEqualValueChangesNothing) {
  const std::string text = "[S]\nkey:  =   5   \n";
  IniFile ini(text);
  ini.SetInt("S", "KEY:", 5);
  EXPECT_EQ(ini.Text(), text);
}

TEST(IniFile, EmptyDocumentGetsSectionsInWriteOrder) {
  IniFile ini;
  ini.SetInt("S", "a", 1);
  ini.SetInt("T", "b", -2);
  ini.SetInt("S", "c", 3);
  EXPECT_EQ(ini.Text(), "[S]\na=1\nc=3\n[T]\nb=-2\n");
}

}  // namespace
}  // namespace quillon
