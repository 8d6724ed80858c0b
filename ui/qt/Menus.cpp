#include "ui/qt/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/qt/AboutDlg.h"
#include "ui/qt/WebLinks.h"

namespace quillon {
namespace {

struct Item {
  int id;  // 0: separator
  const char* text;
};

QMenu* AddMenu(QMenuBar* bar, const char* title, std::initializer_list<Item> items,
               const std::function<void(int)>& onCommand) {
  QMenu* menu = bar->addMenu(QString::fromUtf8(title));
  for (const Item& item : items) {
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, menu, [onCommand, id] {
      if (onCommand) onCommand(id);
    });
  }
  return menu;
}

}  // namespace

std::string_view RoomTab(int commandId) {
  switch (commandId) {
    case ID_ROOM_TOPICS: return "topics";
    case ID_ROOM_TEENS: return "teens";
    case ID_ROOM_20S: return "20s";
    case ID_ROOM_30S: return "30s";
    case ID_ROOM_40S: return "40s";
    case ID_ROOM_50_PLUS: return "50";
    default: return {};
  }
}

QMenuBar* CreateMainMenuBar(QWidget* parent, std::function<void(int)> onCommand) {
  auto* bar = new QMenuBar(parent);
  AddMenu(bar, "Options",
          {{ID_PROGRAM_OPTIONS, "Program options"}, {0, nullptr},
           {ID_REQUEST_FEATURE, "Request a feature"}},
          onCommand);
  AddMenu(bar, "Rooms",
          {{ID_ROOM_TOPICS, "Topics"}, {ID_ROOM_TEENS, "Teens"}, {ID_ROOM_20S, "20s"},
           {ID_ROOM_30S, "30s"}, {ID_ROOM_40S, "40s"}, {ID_ROOM_50_PLUS, "50+"}},
          onCommand);
  AddMenu(bar, "Help",
          {{ID_APP_ABOUT, "About Quillon"}, {0, nullptr}, {ID_WEBSITE_FORUM, "Website/Forum"},
           {ID_INSTRUCTIONS, "Instructions"}, {0, nullptr},
           {ID_SUBMIT_BUG, "&Submit a bug report"}},
          onCommand);
  return bar;
}

QMenu* CreateTrayMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const Item items[] = {{ID_TRAY_RESTORE, "Restore"}, {0, nullptr}, {ID_TRAY_OPTIONS, "Options"},
                        {0, nullptr}, {ID_TRAY_EXIT, "Exit"}};
  for (const Item& item : items) {
    if (item.id == 0) {
      menu->addSeparator();
    } else {
      menu->addAction(QString::fromUtf8(item.text))->setData(item.id);
    }
  }
  return menu;
}

bool HandleCommonCommand(int commandId) {
  if (const std::string_view tab = RoomTab(commandId); !tab.empty()) {
    OpenWebAddress(RoomAddress(tab));
    return true;
  }
  switch (commandId) {
    case ID_REQUEST_FEATURE: SupportFeatureRequest(); return true;
    case ID_WEBSITE_FORUM: SupportForum(); return true;
    case ID_INSTRUCTIONS: SupportHelp(); return true;
    case ID_SUBMIT_BUG: SupportBugReport("hlpmenu", nullptr); return true;
    case ID_APP_ABOUT: {
      CAboutDlg about;
      about.exec();
      return true;
    }
    default: return false;
  }
}

}  // namespace quillon
