// The program's string table: one id, one text. Ids are the ones the menus, dialogs and
// the window refer to; the texts are shown exactly as they stand.
#pragma once

#include <string_view>

namespace quillon {

enum StringId : int {
  IDS_READY = 129,
  IDS_GAME_NOT_FOUND = 130,
  IDS_LEGAL_WARNING = 132,
  IDS_UNKNOWN = 133,
  IDS_MONITORING = 134,
  IDS_PLAYING = 135,
  IDS_PRODUCT_NAME = 136,
  IDS_PLAY_SPEED = 137,
  IDS_STOPPED = 138,
  IDS_TRADEMARK = 139,
};

struct StringEntry {
  int id;
  std::string_view text;
};

inline constexpr StringEntry kStringTable[] = {
    {IDS_READY, "Ready"},
    {IDS_GAME_NOT_FOUND, "Game not found"},
    {IDS_LEGAL_WARNING,
     "Check the rules of the game site before you let a program play for you. "
     "You alone are responsible for how you use Quillon."},
    {IDS_UNKNOWN, "Unknown"},
    {IDS_MONITORING, "Monitoring game"},
    {IDS_PLAYING, "Playing"},
    {IDS_PRODUCT_NAME, "Quillon"},
    {IDS_PLAY_SPEED, "Play Speed %0d"},
    {IDS_STOPPED, "Stopped"},
    {IDS_TRADEMARK,
     "Lumo is a trademark of its owner. Quillon is not affiliated with or endorsed by "
     "the game site."},
};

// The text of a string id; empty for an id the table does not hold.
constexpr std::string_view LoadString(int id) {
  for (const StringEntry& entry : kStringTable) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

}  // namespace quillon
