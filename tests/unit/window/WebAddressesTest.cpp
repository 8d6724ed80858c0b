#include "window/WebAddresses.h"

#include <gtest/gtest.h>

#include "window/MenuCommands.h"

namespace quillon {
namespace {

TEST(WebAddresses, QueryValuesCannotAddParametersOrEndTheQuery) {
  EXPECT_EQ(BugReportAddress("hlpmenu"),
            "https://www.quillon-poker.com/support/bug-report?from=hlpmenu");
  EXPECT_EQ(BugReportAddress("a&admin=1#x y/\xc3\xa9"),
            "https://www.quillon-poker.com/support/bug-report?from=a%26admin%3D1%23x%20y%2F%C3%A9");
  EXPECT_EQ(RoomAddress("50"), "https://www.lumo-games.com/games/quillon?tab=50");
  EXPECT_EQ(RoomAddress(""), "https://www.lumo-games.com/games/quillon?tab=");
}

TEST(WebAddresses, OnlyWebAndMailAddressesAreOpened) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://x/", true},
      {"HTTP://x/", true},
      {"MailTo:a@b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"https", false},
      {"ftp://x/y", false},
      {"httpsx://y", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OpensInBrowser(c.address), c.opens) << c.address;
}

TEST(MenuCommands, EveryMenuItemHasAnActionOrIsTheWindowsOwn) {
  // Items the window handles itself; everything else must do something without it.
  const int windowOwn[] = {ID_PROGRAM_OPTIONS, ID_STATISTICS, ID_TRAY_RESTORE, ID_TRAY_OPTIONS,
                           ID_TRAY_EXIT};
  auto check = [&](const MenuItem& item) {
    if (item.id == 0) {
      EXPECT_EQ(item.text, nullptr);
      return;
    }
    ASSERT_NE(item.text, nullptr);
    const CommonCommand command = CommonCommandFor(item.id);
    const bool own =
        std::find(std::begin(windowOwn), std::end(windowOwn), item.id) != std::end(windowOwn);
    EXPECT_EQ(command.kind == CommonCommand::Kind::kNone, own) << item.text;
    if (command.kind == CommonCommand::Kind::kOpenAddress) {
      EXPECT_TRUE(OpensInBrowser(command.address)) << item.text;
    }
  };
  int items = 0;
  for (const MenuDescription& menu : MainMenus()) {
    for (const MenuItem& item : menu.items) check(item), ++items;
  }
  for (const MenuItem& item : TrayMenuItems()) check(item), ++items;
  EXPECT_EQ(items, 22);  // Statistics is in both menus
  EXPECT_EQ(CommonCommandFor(0).kind, CommonCommand::Kind::kNone);
  EXPECT_EQ(CommonCommandFor(ID_APP_ABOUT).kind, CommonCommand::Kind::kAboutBox);
}

}  // namespace
}  // namespace quillon
