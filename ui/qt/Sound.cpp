#include "ui/qt/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/modules/PrivateModule.h"
#include "settings/SettingsLocation.h"
#include "ui/qt/SoundModule.h"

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
  // The player (Qt Multimedia) is a module loaded here, at the first sound. Without it
  // nothing plays, as with a missing file; the loader has said why on standard error.
  const auto play =
      reinterpret_cast<QuillonPlaySoundFunction>(PrivateModuleEntry(kSoundModule, kSoundEntry));
  return play != nullptr && play(path.toUtf8().constData()) != 0;
}

}  // namespace quillon
