#include "ui/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace quillon {

QString ResolveSoundFile(const QString& name) {
  if (name.trimmed().isEmpty()) return {};
  const QFileInfo direct(name);
  if (direct.isAbsolute()) return direct.isFile() ? direct.absoluteFilePath() : QString();
  for (const QString& dir : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
    const QFileInfo candidate(QDir(dir), name);
    if (candidate.isFile()) return candidate.absoluteFilePath();
  }
  return {};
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
