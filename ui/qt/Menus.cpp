#include "ui/qt/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/qt/AboutDlg.h"
#include "ui/qt/WebLinks.h"

namespace quillon {
namespace {

// Adds the items to the menu; each chosen item calls onCommand (when given) with its id.
void AddItems(QMenu* menu, std::span<const MenuItem> items,
              const std::function<void(int)>* onCommand) {
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    if (onCommand == nullptr) continue;
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, menu, [command = *onCommand, id] {
      if (command) command(id);
    });
  }
}

}  // namespace

QMenuBar* CreateMainMenuBar(QWidget* parent, std::function<void(int)> onCommand) {
  auto* bar = new QMenuBar(parent);
  for (const MenuDescription& description : MainMenus()) {
    AddItems(bar->addMenu(QString::fromUtf8(description.title)), description.items, &onCommand);
  }
  return bar;
}

QMenu* CreateTrayMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  AddItems(menu, TrayMenuItems(), nullptr);
  return menu;
}

bool HandleCommonCommand(int commandId) {
  const CommonCommand command = CommonCommandFor(commandId);
  switch (command.kind) {
    case CommonCommand::Kind::kOpenAddress:
      OpenWebAddress(command.address);
      return true;
    case CommonCommand::Kind::kAboutBox: {
      CAboutDlg about;
      about.exec();
      return true;
    }
    case CommonCommand::Kind::kNone:
      return false;
  }
  return false;
}

}  // namespace quillon
