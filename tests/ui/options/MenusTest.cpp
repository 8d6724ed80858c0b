#include "ui/qt/Menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <vector>

#include "tests/ui/options/UrlRecorder.h"

namespace quillon {
namespace {

// The texts of a menu's items, "-" for a separator, with the ids they carry.
struct Entry {
  QString text;
  int id;
  bool operator==(const Entry&) const = default;
};
std::vector<Entry> Entries(const QMenu* menu) {
  std::vector<Entry> out;
  for (const QAction* a : menu->actions())
    out.push_back(a->isSeparator() ? Entry{"-", 0} : Entry{a->text(), a->data().toInt()});
  return out;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << e.text.toStdString() << "=" << e.id; }

QMenu* TopMenu(QMenuBar* bar, const QString& title) {
  for (QAction* a : bar->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

TEST(Menus, EveryItemReportsItsCommand) {
  std::vector<int> chosen;
  std::unique_ptr<QMenuBar> bar(CreateMainMenuBar(nullptr, [&](int id) { chosen.push_back(id); }));
  const struct {
    const char* title;
    std::vector<Entry> items;
  } menus[] = {
      {"Options",
       {{"Program options", 32775}, {"Statistics", 32805}, {"-", 0}, {"Request a feature", 32776}}},
      {"Rooms",
       {{"Topics", 32799},
        {"Teens", 32800},
        {"20s", 32801},
        {"30s", 32802},
        {"40s", 32803},
        {"50+", 32804}}},
      {"Help",
       {{"About Quillon", 32784},
        {"-", 0},
        {"Website/Forum", 32786},
        {"Instructions", 32787},
        {"-", 0},
        {"&Submit a bug report", 32792}}},
  };
  ASSERT_EQ(bar->actions().size(), 3);
  for (const auto& m : menus) {
    SCOPED_TRACE(m.title);
    QMenu* menu = TopMenu(bar.get(), m.title);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu), m.items);
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      chosen.clear();
      a->trigger();
      EXPECT_EQ(chosen, std::vector<int>{a->data().toInt()});
    }
  }
}

TEST(Menus, TrayMenuOffersRestoreOptionsStatisticsAndExit) {
  std::unique_ptr<QMenu> menu(CreateTrayMenu(nullptr));
  EXPECT_EQ(Entries(menu.get()), (std::vector<Entry>{{"Restore", 32796},
                                                     {"-", 0},
                                                     {"Options", 32797},
                                                     {"Statistics", 32805},
                                                     {"-", 0},
                                                     {"Exit", 32798}}));
}

TEST(Menus, RoomsAndSupportActionsOpenTheirAddresses) {
  const struct {
    int id;
    const char* address;
  } cases[] = {
      {ID_ROOM_TOPICS, "https://www.lumo-games.com/games/quillon?tab=topics"},
      {ID_ROOM_TEENS, "https://www.lumo-games.com/games/quillon?tab=teens"},
      {ID_ROOM_20S, "https://www.lumo-games.com/games/quillon?tab=20s"},
      {ID_ROOM_30S, "https://www.lumo-games.com/games/quillon?tab=30s"},
      {ID_ROOM_40S, "https://www.lumo-games.com/games/quillon?tab=40s"},
      {ID_ROOM_50_PLUS, "https://www.lumo-games.com/games/quillon?tab=50"},
      {ID_REQUEST_FEATURE, "https://www.quillon-poker.com/support/feature-request"},
      {ID_WEBSITE_FORUM, "https://www.quillon-poker.com/forum"},
      {ID_INSTRUCTIONS, "https://www.quillon-poker.com/help"},
      {ID_SUBMIT_BUG, "https://www.quillon-poker.com/support/bug-report?from=hlpmenu"},
  };
  for (const auto& c : cases) {
    test::UrlRecorder browser;
    EXPECT_TRUE(HandleCommonCommand(c.id)) << c.id;
    EXPECT_EQ(browser.opened, QStringList{c.address}) << c.id;
  }
  // The window's own commands are left to it.
  test::UrlRecorder browser;
  for (int id : {int{ID_PROGRAM_OPTIONS}, int{ID_TRAY_RESTORE}, int{ID_TRAY_OPTIONS}, int{ID_TRAY_EXIT}, 0})
    EXPECT_FALSE(HandleCommonCommand(id)) << id;
  EXPECT_TRUE(browser.opened.isEmpty());
}

TEST(Menus, OnlyWebAndMailAddressesAreOpened) {
  test::UrlRecorder browser;
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x/y"})
    OpenWebAddress(QUrl(address));
  OpenWebAddress(QUrl("mailto:support@quillon-poker.com"));
  OpenWebAddress(QUrl("HTTP://example.com/"));
  EXPECT_EQ(browser.opened, (QStringList{"mailto:support@quillon-poker.com", "http://example.com/"}));
}

}  // namespace
}  // namespace quillon
