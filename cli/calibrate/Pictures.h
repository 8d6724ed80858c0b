// Showing the person what the game shows: a picture file (PNG; BMP on Windows, which opens
// it with its own viewer) and a small picture made of half-block characters in 24-bit
// terminal colours.
#pragma once

#include <array>
#include <string>

#include "platform/DesktopPort.h"

namespace quillon::calibrate {

// The five cards' corner marks side by side (cut from the card band the calibrator shows),
// with the corners already known dimmed.
PixelRows CardCorners(const PixelRows& cardBand, const std::array<bool, 5>& newCard);

#ifdef _WIN32
inline constexpr char kPictureExtension[] = ".bmp";
#else
inline constexpr char kPictureExtension[] = ".png";
#endif

// Writes the picture enlarged `scale` times in the format of kPictureExtension. False when
// the file cannot be written.
bool WritePicture(const PixelRows& picture, int scale, const std::string& path);

// The picture in terminal lines, each character two pixel rows (an upper half block in
// foreground and background colours): full size when it is at most `columns` wide, else at
// half size.
std::string TerminalPicture(const PixelRows& picture, int columns);

}  // namespace quillon::calibrate
