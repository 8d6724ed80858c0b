// The desktop port of the platform the program was built for: the X11 desktop of $DISPLAY on
// Linux, the Win32 desktop on Windows. Link quillon_platform_native.
#pragma once

#include <memory>
#include <string>

#include "platform/DesktopPort.h"

#ifdef _WIN32
#include "platform/win32/Win32Desktop.h"
#else
#include "platform/x11/X11Desktop.h"
#endif

namespace quillon {

// Null, with the reason in `error`, when the desktop cannot be used.
inline std::unique_ptr<DesktopPort> CreateNativeDesktopPort(std::string& error) {
#ifdef _WIN32
  return CreateWin32DesktopPort(error);
#else
  return CreateX11DesktopPort(error);
#endif
}

}  // namespace quillon
