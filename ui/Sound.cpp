#include "ui/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "settings/SettingsLocation.h"

namespace quillon {

QString ResolveSoundFile(const QString& name) {
  const auto found = FindSoundFile(name.toStdString(), QDir::currentPath().toStdString(),
                                   QCoreApplication::applicationDirPath().toStdString(),
                                   UserFoldersFromEnvironment());
  if (!found) return {};
  return QFileInfo(QString::fromStdString(found->string())).absoluteFilePath();
}

bool PlaySoundFile(const QString& name) {
  const QString path = ResolveSoundFile(name);
  if (path.isEmpty() || QCoreApplication::instance() == nullptr) return false;
  // One effect for the whole program, as one asynchronous sound at a time.
  static QPointer<QSoundEffect> effect;
  if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
  effect->stop();
  effect->setSource(QUrl::fromLocalFile(path));
  effect->play();  // starts once the file has loaded; a load error just stays silent
  return true;
}

}  // namespace quillon
