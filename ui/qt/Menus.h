// The main window's menu bar (Options, Rooms, Help) and the tray icon's context menu, made
// from the shared command table (window/MenuCommands.h), with the commands that need nothing
// of the window: rooms, support pages and the about box.
#pragma once

#include <functional>

#include "window/MenuCommands.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace quillon {

// Menu bar 202. Choosing an item calls onCommand with its command id. Every action carries
// its id as its data.
QMenuBar* CreateMainMenuBar(QWidget* parent, std::function<void(int)> onCommand);

// Menu 216's pop-up: Restore, Options, Exit, each action carrying its id as its data.
QMenu* CreateTrayMenu(QWidget* parent);

// Carries out the commands that belong to no window: the six rooms, the four support
// actions and the about box. False for any other command, which the caller handles.
bool HandleCommonCommand(int commandId);

}  // namespace quillon
