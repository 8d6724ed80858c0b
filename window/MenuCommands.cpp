#include "window/MenuCommands.h"

#include "window/WebAddresses.h"

namespace quillon {
namespace {

constexpr MenuItem kOptionsMenu[] = {{ID_PROGRAM_OPTIONS, "Program options"},
                                     {ID_STATISTICS, "Statistics"},
                                     {0, nullptr},
                                     {ID_REQUEST_FEATURE, "Request a feature"}};
constexpr MenuItem kRoomsMenu[] = {{ID_ROOM_TOPICS, "Topics"}, {ID_ROOM_TEENS, "Teens"},
                                   {ID_ROOM_20S, "20s"},       {ID_ROOM_30S, "30s"},
                                   {ID_ROOM_40S, "40s"},       {ID_ROOM_50_PLUS, "50+"}};
constexpr MenuItem kHelpMenu[] = {
    {ID_APP_ABOUT, "About Quillon"},   {0, nullptr}, {ID_WEBSITE_FORUM, "Website/Forum"},
    {ID_INSTRUCTIONS, "Instructions"}, {0, nullptr}, {ID_SUBMIT_BUG, "&Submit a bug report"}};
constexpr MenuDescription kMainMenus[] = {
    {"Options", kOptionsMenu}, {"Rooms", kRoomsMenu}, {"Help", kHelpMenu}};
constexpr MenuItem kTrayMenu[] = {
    {ID_TRAY_RESTORE, "Restore"},  {0, nullptr}, {ID_TRAY_OPTIONS, "Options"},
    {ID_STATISTICS, "Statistics"}, {0, nullptr}, {ID_TRAY_EXIT, "Exit"}};

}  // namespace

std::span<const MenuDescription> MainMenus() {
  return kMainMenus;
}
std::span<const MenuItem> TrayMenuItems() {
  return kTrayMenu;
}

std::string_view RoomTab(int commandId) {
  switch (commandId) {
    case ID_ROOM_TOPICS:
      return "topics";
    case ID_ROOM_TEENS:
      return "teens";
    case ID_ROOM_20S:
      return "20s";
    case ID_ROOM_30S:
      return "30s";
    case ID_ROOM_40S:
      return "40s";
    case ID_ROOM_50_PLUS:
      return "50";
    default:
      return {};
  }
}

CommonCommand CommonCommandFor(int commandId) {
  using Kind = CommonCommand::Kind;
  if (const std::string_view tab = RoomTab(commandId); !tab.empty()) {
    return {Kind::kOpenAddress, RoomAddress(tab)};
  }
  switch (commandId) {
    case ID_REQUEST_FEATURE:
      return {Kind::kOpenAddress, FeatureRequestAddress()};
    case ID_WEBSITE_FORUM:
      return {Kind::kOpenAddress, ForumAddress()};
    case ID_INSTRUCTIONS:
      return {Kind::kOpenAddress, HelpAddress()};
    case ID_SUBMIT_BUG:
      return {Kind::kOpenAddress, BugReportAddress("hlpmenu")};
    case ID_APP_ABOUT:
      return {Kind::kAboutBox, {}};
    default:
      return {};
  }
}

}  // namespace quillon
