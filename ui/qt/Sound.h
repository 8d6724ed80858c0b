// Fire-and-forget WAV playback for the start-up sound and the options dialog's play button.
#pragma once

#include <QString>

namespace quillon {

// Where a sound file name leads: an absolute path as it is; a relative one in the current
// directory, else beside the executable, else in the user's data folder
// ($XDG_DATA_HOME/quillon). Empty when no such file exists.
QString ResolveSoundFile(const QString& name);

// Starts playing the WAV file asynchronously, cutting off whatever this function started
// before. A missing or unplayable file, or a machine without an audio device, plays
// nothing and reports nothing. The player (Qt Multimedia) is a module loaded at the first
// call; without it nothing plays, and the first call says why on standard error. Returns
// whether playback was started (for tests).
bool PlaySoundFile(const QString& name);

}  // namespace quillon
