// The sound player, built as the module libquillon-sound.so so that Qt Multimedia and the
// audio libraries under it are loaded when the program first plays a sound, never just to
// show the window. ui/qt/Sound.cpp loads it.
#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include "ui/qt/SoundModule.h"

// Starts playing the WAV file at `utf8Path` (an existing file), cutting off the sound it
// started before. Runs on the window thread.
extern "C" Q_DECL_EXPORT int QuillonPlaySoundFile(const char* utf8Path) {
  if (utf8Path == nullptr || QCoreApplication::instance() == nullptr) return 0;
  // One effect for the whole program, as one asynchronous sound at a time.
  static QPointer<QSoundEffect> effect;
  if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
  effect->stop();
  effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(utf8Path)));
  effect->play();  // starts once the file has loaded; a load error just stays silent
  return 1;
}
