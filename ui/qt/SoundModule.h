// The entry point of the sound player module (libquillon-sound.so, built from
// SoundPlayer.cpp). Plain C types only.
#pragma once

extern "C" {
// Starts playing the WAV file at the UTF-8 path asynchronously, cutting off the sound it
// started before; non-zero when playback was started. Window thread only.
using QuillonPlaySoundFunction = int (*)(const char* utf8Path);
}

namespace quillon {
inline constexpr char kSoundModule[] = "quillon-sound";
inline constexpr char kSoundEntry[] = "QuillonPlaySoundFile";
}  // namespace quillon
