// Where things are on the game canvas, in its client coordinates before the window offset,
// and the resource ids of the pictures compared there.
#pragma once

#include <cstdint>

#include "platform/DesktopPort.h"

namespace quillon::layout {

// Reference bitmaps.
inline constexpr int kLogoId = 205;
inline constexpr int kBetOneId = 206;
inline constexpr int kTokenDigitsId = 207;
inline constexpr int kSuitStripId = 267;
inline constexpr int kRankStripId = 290;
inline constexpr int kDealId = 296;
inline constexpr int kDrawId = 297;
inline constexpr int kHeldId = 303;
inline constexpr int kBetDigitsId = 304;

// Top-left corners where the whole-image references must match.
inline constexpr PortPoint kLogoAt{38, 39};
inline constexpr PortPoint kBetOneAt{23, 317};
inline constexpr PortPoint kDealAt{310, 317};
inline constexpr PortPoint kDrawAt{310, 317};
// The canvas's size: a window smaller than this cannot show the game.
inline constexpr std::int32_t kCanvasWidth = 540;
inline constexpr std::int32_t kCanvasHeight = 350;
// Some pages draw the whole game 6 pixels further left; the logo is then tried there too.
inline constexpr std::int32_t kShiftedCanvasOffset = -6;

// Fixed fields.
inline constexpr PortRect kTokenField{410, 293, 520, 306};
inline constexpr PortRect kBetField{129, 323, 135, 332};
inline constexpr std::int32_t kTokenGlyphWidth = 10;
inline constexpr std::int32_t kTokenGlyphHeight = 13;
inline constexpr std::int32_t kBetGlyphWidth = 6;
inline constexpr std::int32_t kSuitCellWidth = 15;
inline constexpr std::int32_t kRankCellWidth = 10;
inline constexpr std::int32_t kRankBandHeight = 20;

// Card positions, left to right, and the areas read at each.
inline constexpr std::int32_t kCardX[5] = {15, 90, 165, 240, 315};
inline constexpr PortRect RankArea(std::int32_t cardX) { return {cardX + 2, 164, cardX + 12, 184}; }
inline constexpr PortRect SuitArea(std::int32_t cardX) { return {cardX + 14, 170, cardX + 29, 180}; }
inline constexpr PortRect HeldArea(std::int32_t cardX) { return {cardX + 10, 210, cardX + 57, 226}; }
// Every area read of the five cards lies in this band, which one capture can take.
inline constexpr PortRect kCardBand{kCardX[0] + 2, 164, kCardX[4] + 57, 226};

// Click targets (right and bottom exclusive).
inline constexpr PortRect kBetOneButton{23, 317, 113, 336};
inline constexpr PortRect kBetMaxButton{150, 317, 240, 336};
inline constexpr PortRect kDealDrawButton{310, 317, 372, 336};
inline constexpr PortRect CardButton(std::int32_t position) {
  return {15 + 75 * position - 1, 161, 15 + 75 * position + 70, 255};
}
// In the first child window of the "Leave Game?" dialog.
inline constexpr PortRect kLeaveAnswer{95, 53, 124, 74};
inline constexpr PortRect kStayAnswer{134, 53, 163, 74};

// Window names.
inline constexpr const char* kCanvasClass = "SunAwtCanvas";
inline constexpr const char* kDialogClass = "SunAwtDialog";
inline constexpr const char* kLeaveGameTitle = "Leave Game?";
inline constexpr const char* kFunWord = "Fun";

}  // namespace quillon::layout
