// The assistant window's command table: the menu bar (Options, Rooms, Help) and the tray
// icon's pop-up menu, item by item with their command ids, and what the commands that need
// nothing of the window do.
#pragma once

#include <span>
#include <string>
#include <string_view>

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
  ID_STATISTICS = 32805,  // the statistics window over the hand history
};

struct MenuItem {
  int id;            // 0: a separator
  const char* text;  // null for a separator; '&' marks the mnemonic
};

struct MenuDescription {
  const char* title;
  std::span<const MenuItem> items;
};

// Menu bar 202, left to right.
std::span<const MenuDescription> MainMenus();
// Menu 216's pop-up: Restore, Options, Statistics, Exit.
std::span<const MenuItem> TrayMenuItems();

// The "tab" value of a Rooms command; empty for any other command.
std::string_view RoomTab(int commandId);

// What a command that belongs to no window does: open an address, show the about box, or
// nothing here (the window's own commands, and unknown ones).
struct CommonCommand {
  enum class Kind { kNone, kOpenAddress, kAboutBox };
  Kind kind = Kind::kNone;
  std::string address;  // for kOpenAddress
};
CommonCommand CommonCommandFor(int commandId);

}  // namespace quillon
