// Draws the practice table's canvas and its "Leave Game?" dialog into 24-bit frame buffers,
// at the coordinates the assistant reads. Knows nothing of any window system.
#pragma once

#include <array>
#include <string>

#include "platform/DesktopPort.h"
#include "sim/TableGame.h"

namespace quillon::table {

inline constexpr int kCanvasWidth = 540;
inline constexpr int kCanvasHeight = 350;
inline constexpr int kShiftLeftPixels = 6;

// Where things are on the canvas (before the optional shift to the left).
inline constexpr std::array<int, 5> kCardX{15, 90, 165, 240, 315};
inline constexpr int kCardTop = 162;
inline constexpr int kCardWidth = 69;
inline constexpr int kCardHeight = 92;
inline constexpr PortRect kBetOneRect{23, 317, 113, 336};
inline constexpr PortRect kBetMaxRect{150, 317, 240, 336};
inline constexpr PortRect kDealRect{310, 317, 372, 336};  // DEAL, or DRAW while dealt
inline constexpr PortRect kTokenField{410, 293, 520, 306};
inline constexpr PortRect kBetField{129, 323, 135, 332};
inline constexpr PortRect kLogoSquare{38, 39, 69, 70};
inline PortRect RankRect(int cardX) { return {cardX + 2, 164, cardX + 12, 184}; }
inline PortRect SuitRect(int cardX) { return {cardX + 14, 170, cardX + 29, 180}; }
inline PortRect HeldRect(int cardX) { return {cardX + 10, 210, cardX + 57, 226}; }
// A card answers clicks over its whole face and one pixel around it.
inline PortRect CardClickRect(int cardX) { return {cardX - 1, 161, cardX + 70, 255}; }

// The dialog's answer window and its two answers.
inline constexpr int kDialogWidth = 258;
inline constexpr int kDialogHeight = 96;
inline constexpr PortRect kLeaveAnswer{95, 53, 124, 74};
inline constexpr PortRect kStayAnswer{134, 53, 163, 74};

struct RenderOptions {
  bool shiftLeft = false;  // draw everything kShiftLeftPixels further to the left
};

PixelRows RenderCanvas(const TableView& view, const RenderOptions& options = {});
// Just the token field (kTokenField) of a canvas showing this count: the same pixels as
// RenderCanvas draws there, at a fraction of the cost.
PixelRows RenderTokenField(std::int64_t tokens);
// The game's web page around the canvas: a header bar with the site's name.
inline constexpr int kPageWidth = kCanvasWidth + 20;
inline constexpr int kPageHeight = kCanvasHeight + 54;
inline constexpr int kCanvasLeftOnPage = 10;
inline constexpr int kCanvasTopOnPage = 44;
PixelRows RenderPage(bool fun);
// The table drawn into its top-level window itself (--embedded), as a browser draws a page's
// canvas: a strip above the page (where a browser has its tabs and address bar), the page
// centred across the window, and room around it.
inline constexpr int kEmbeddedTop = 30;
inline constexpr int kEmbeddedWidth = 760;
inline constexpr int kEmbeddedHeight = kEmbeddedTop + kPageHeight + 60;
// The page's left edge in an embedded window `windowWidth` wide.
inline constexpr int EmbeddedPageLeft(int windowWidth) {
  return windowWidth > kPageWidth ? (windowWidth - kPageWidth) / 2 : 0;
}
inline constexpr PortPoint EmbeddedCanvasOrigin(int windowWidth) {
  return {EmbeddedPageLeft(windowWidth) + kCanvasLeftOnPage, kEmbeddedTop + kCanvasTopOnPage};
}
// `reason` is the line under the question, e.g. "YOU ARE OUT OF TOKENS."
PixelRows RenderLeaveDialog(const std::string& reason);

enum class CanvasTarget { kNone, kBetOne, kBetMax, kDeal, kCard0, kCard1, kCard2, kCard3, kCard4 };
// What a click at canvas point (x, y) lands on.
CanvasTarget HitTestCanvas(int x, int y, const RenderOptions& options = {});

enum class DialogTarget { kNone, kLeave, kStay };
DialogTarget HitTestDialog(int x, int y);

}  // namespace quillon::table
