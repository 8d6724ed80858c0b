// The main window's menu bar (Options, Rooms, Help) and the tray icon's context menu, with
// the commands that need nothing of the window: rooms, support pages and the about box.
#pragma once

#include <functional>
#include <string_view>

class QMenu;
class QMenuBar;
class QWidget;

namespace quillon {

enum MenuCommandId : int {
  ID_PROGRAM_OPTIONS = 32775,
  ID_REQUEST_FEATURE = 32776,
  ID_APP_ABOUT = 32784,
  ID_WEBSITE_FORUM = 32786,
  ID_INSTRUCTIONS = 32787,
  ID_SUBMIT_BUG = 32792,
  ID_TRAY_RESTORE = 32796,
  ID_TRAY_OPTIONS = 32797,
  ID_TRAY_EXIT = 32798,
  ID_ROOM_TOPICS = 32799,
  ID_ROOM_TEENS = 32800,
  ID_ROOM_20S = 32801,
  ID_ROOM_30S = 32802,
  ID_ROOM_40S = 32803,
  ID_ROOM_50_PLUS = 32804,
};

// The "tab" value of a Rooms command; empty for any other command.
std::string_view RoomTab(int commandId);

// Menu bar 202. Choosing an item calls onCommand with its command id. Every action carries
// its id as its data.
QMenuBar* CreateMainMenuBar(QWidget* parent, std::function<void(int)> onCommand);

// Menu 216's pop-up: Restore, Options, Exit, each action carrying its id as its data.
QMenu* CreateTrayMenu(QWidget* parent);

// Carries out the commands that belong to no window: the six rooms, the four support
// actions and the about box. False for any other command, which the caller handles.
bool HandleCommonCommand(int commandId);

}  // namespace quillon
