// The "Program options" dialog on Windows, from its template in the program's resources.
// It edits a copy of the settings by the shared field rules (window/OptionsRules.h); the
// caller takes the copy back only when the dialog ends with OK.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "settings/Settings.h"

namespace quillon {

// Runs the dialog modally over `owner` on a copy of `settings`; on OK copies the fields
// back and returns true.
bool RunOptionsDialog(HINSTANCE instance, HWND owner, Settings& settings);

}  // namespace quillon
