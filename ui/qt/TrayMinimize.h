// Minimising the main window to the tray and bringing it back.
#pragma once

#include <QIcon>
#include <QPoint>

class QWidget;

namespace quillon {

class CTaskBarIcon;

// For a window that has just been minimised: hides it and shows the tray icon with the
// product name as its tip. Where the desktop has no tray the window stays minimised as
// usual (hidden with no icon it could never be brought back) and this returns false.
bool MinimizeToTray(QWidget& window, CTaskBarIcon& tray, const QIcon& icon);

// Shows the window again as it was before it was minimised and takes the tray icon away.
void RestoreFromTray(QWidget& window, CTaskBarIcon& tray);

// Runs the tray menu with its bottom-right corner at the cursor and returns the command
// chosen, 0 when it was dismissed.
int TrackTrayMenu(QWidget* owner, QPoint cursor);

}  // namespace quillon
