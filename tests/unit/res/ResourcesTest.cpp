#include "res/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "monitor/DibImage.h"

namespace quillon {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> Bytes(const ResourceBlob& blob) {
  return {blob.data, blob.data + blob.size};
}

TEST(ResourceTable, HoldsEveryArtFileByIdOrName) {
  const struct {
    int id;
    const char* name;
    const char* file;
  } cases[] = {
      {7, nullptr, "/bitmaps/7.bmp"},
      {0, "TESTBTN", "/buttons/TESTBTN.bmp"},
      {0, "PING", "/sounds/PING.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto expected = ReadAll(std::string(QUILLON_TEST_ART) + c.file);
    ASSERT_FALSE(expected.empty());
    ResourceBlob blob;
    ASSERT_TRUE(c.name ? FindNamedResource(c.name, blob) : FindBitmapResource(c.id, blob));
    EXPECT_EQ(Bytes(blob), expected);
  }
}

TEST(ResourceTable, LookupsAreExact) {
  ResourceBlob blob;
  EXPECT_FALSE(FindBitmapResource(8, blob));
  EXPECT_FALSE(FindBitmapResource(0, blob));
  EXPECT_FALSE(FindNamedResource("testbtn", blob));
  EXPECT_FALSE(FindNamedResource("TESTBTN.bmp", blob));
  EXPECT_FALSE(FindNamedResource("TEST", blob));
  EXPECT_FALSE(FindNamedResource("", blob));
  // Numbered bitmaps are found by id only, named files by name only.
  EXPECT_FALSE(FindNamedResource("7", blob));
}

TEST(ResourceTable, LoadFromResourceDecodesTheBitmap) {
  // bitmaps/7.bmp: 3 x 2, green with a white pixel at (1, 0).
  DibImage image;
  ASSERT_TRUE(LoadFromResource(image, 7));
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 2);
  const std::uint8_t* top = image.BufferRow(1);
  const std::uint8_t* bottom = image.BufferRow(0);
  EXPECT_EQ(std::vector<std::uint8_t>(top, top + 12),
            (std::vector<std::uint8_t>{0, 128, 0, 255, 255, 255, 0, 128, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(bottom, bottom + 12),
            (std::vector<std::uint8_t>{0, 128, 0, 0, 128, 0, 0, 128, 0, 0, 0, 0}));

  DibImage button;
  ASSERT_TRUE(LoadFromResource(button, "TESTBTN"));
  EXPECT_EQ(button.width(), 2);
  EXPECT_EQ(button.BufferRow(0)[0], 60);  // blue of rgb(40, 50, 60)

  // A resource that is not a bitmap does not decode and leaves the image as it was.
  EXPECT_FALSE(LoadFromResource(button, "PING"));
  EXPECT_EQ(button.width(), 2);
  // A missing id leaves a loaded image loaded.
  EXPECT_FALSE(LoadFromResource(image, 8));
  EXPECT_EQ(image.width(), 3);
}

}  // namespace
}  // namespace quillon
