// Tooltips of the window's controls: one tooltip control per dialog, one tool per control
// (its whole area), with texts from the shared logic.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace quillon {

// A tooltip control for the controls of `dialog`, destroyed with it; null when it cannot be
// made (the dialog then simply has no tooltips).
HWND CreateToolTips(HWND dialog);
// Shows `text` (UTF-8) over `control`, a child of the tooltip's dialog or the dialog itself.
// A combo box's edit field gets the tool too, since it takes the pointer's moves.
void AddToolTip(HWND tips, HWND control, const std::string& text);
// A new text for the tool over `control`; an empty one shows no tooltip.
void SetToolTipText(HWND tips, HWND control, const std::string& text);

}  // namespace quillon
