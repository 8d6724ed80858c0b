// Any bytes as a pay table file: reading never crashes, and a table that reads is within
// the limits, pays more going up the categories, and writes out to text that reads back
// as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/PayTable.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PayTable table;
  const auto error = ParsePayTable(text, table);
  if (error) {
    Check(error->line >= 1 && !error->message.empty());
    Check(table == PayTable{});
    return 0;
  }
  for (int c = 1; c < kCategoryCount; ++c) {
    Check(table.perCoin[c] >= 0 && table.perCoin[c] <= kMaxPerCoin);
    if (c > 1) Check(table.perCoin[c] >= table.perCoin[c - 1]);
  }
  Check(table.naturalRoyalAtMax >= 0 && table.naturalRoyalAtMax <= kMaxRoyalAtMax);
  PayTable back;
  Check(!ParsePayTable(FormatPayTable(table), back));
  Check(back == table);
  return 0;
}
