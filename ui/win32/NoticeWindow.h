// A message that does not stop play: a small window of its own beside (over the middle of)
// the assistant's window, owned by it but never disabling it, closed by its OK button. The
// window thread goes on handling the monitor's notifications while it is up.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace quillon {

// The window class of such a message, by which tests find it.
inline constexpr wchar_t kNoticeWindowClass[] = L"QuillonNotice";

// The font Windows uses for message boxes, for the windows the program makes without a
// dialog template (made once, kept for the program's run).
HFONT MessageFont();

// Shows `text` (UTF-8) under the title `title`, with a warning icon; returns its window, or
// null when it cannot be made.
HWND ShowNotice(HINSTANCE instance, HWND owner, const std::string& title, const std::string& text);

}  // namespace quillon
