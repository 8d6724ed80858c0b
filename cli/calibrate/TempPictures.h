// The enlarged pictures shown with the questions: files in a folder of their own under the
// temporary folder, made at the first picture and removed at every exit, also when a signal
// (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) ends the program, or on Windows Ctrl-C,
// Ctrl-Break or the console window closing.
#pragma once

#include <string>

namespace quillon::calibrate {

// Installs the handlers that remove the pictures and then end the program as the signal
// would have. A signal the program was started ignoring (nohup) stays ignored.
void RemovePicturesOnSignals();

// Where to write the picture of `kind` ("hand" or "tokens") for a hand; the folder is made
// at the first call. Empty when no folder can be made (then no picture is written).
std::string PicturePath(const char* kind, int hand);

// Removes every picture written and their folder.
void RemovePictures();

}  // namespace quillon::calibrate
