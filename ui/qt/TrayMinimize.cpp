#include "ui/qt/TrayMinimize.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <memory>

#include "ui/qt/Menus.h"
#include "res/Strings.h"
#include "ui/qt/TaskBarIcon.h"

namespace quillon {

bool MinimizeToTray(QWidget& window, CTaskBarIcon& tray, const QIcon& icon) {
  if (!tray.TrayAvailable()) return false;
  // Leave the minimised state behind, so that showing the window again shows it normally.
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.hide();
  const std::string_view name = LoadString(IDS_PRODUCT_NAME);
  tray.SetIcon(icon, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  return true;
}

void RestoreFromTray(QWidget& window, CTaskBarIcon& tray) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
  tray.RemoveIcon();
}

int TrackTrayMenu(QWidget* owner, QPoint cursor) {
  std::unique_ptr<QMenu> menu(CreateTrayMenu(owner));
  const QSize size = menu->sizeHint();
  const QAction* chosen = menu->exec(cursor - QPoint(size.width(), size.height()));
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace quillon
