// The about box on Windows, from its template: the program's name, version and icon, the
// maker's e-mail and web links (opened with the shell) and the two notices of the string
// table.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace quillon {

void RunAboutBox(HINSTANCE instance, HWND owner);

// Hands an address to the shell (the browser, the mail program). Only http, https and
// mailto addresses are opened; false for any other, or when the shell refused.
bool OpenWebAddress(HWND owner, const std::string& address);

}  // namespace quillon
