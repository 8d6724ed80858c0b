// Where the six buttons go and which of them are shown and enabled, as a plain calculation
// so that the rules can be checked without widgets. An empty optional means "leave as is".
#pragma once

#include <cstdint>
#include <optional>

namespace quillon {

// The window's controls, as the menus and tests refer to them.
enum ControlId : int {
  IDC_HINT = 1000,
  IDC_START = 1001,
  IDC_PLAY = 1002,
  IDC_COLLAPSE = 1003,
  IDC_EXPAND = 1006,
  IDC_STOP = 1007,
  IDC_TICKER_PLACEHOLDER = 1027,  // where the news ticker takes its place
};

// The six skinned buttons in the order they are made; the caption also names their pictures
// (caption + U, D, F, X).
struct WindowButton {
  int id;
  const char* caption;
};
inline constexpr WindowButton kWindowButtons[] = {
    {IDC_COLLAPSE, "COLLAPSE"}, {IDC_EXPAND, "EXPAND"}, {IDC_HINT, "HINT"},
    {IDC_PLAY, "PLAY"},         {IDC_START, "START"},   {IDC_STOP, "STOP"},
};

inline constexpr int kCollapsedTop = 234;  // first background row shown when collapsed
// The face's size when the background bitmap is missing.
inline constexpr int kDefaultFaceWidth = 227;
inline constexpr int kDefaultFaceHeight = 328;
inline constexpr int kButtonWidth = 98;
inline constexpr int kButtonHeight = 31;

struct ButtonPlan {
  std::optional<int> x, y;  // top-left; size is always 98 x 31 when placed
  std::optional<bool> visible;
  std::optional<bool> enabled;
};

struct WindowLayout {
  int clientWidth = 0;
  int clientHeight = 0;
  ButtonPlan hint, play, start, stop, collapse, expand;
};

// `backgroundWidth` x `backgroundHeight` is the size of the background bitmap; `state` is the
// monitor's state word, compared signed.
inline WindowLayout ComputeLayout(int backgroundWidth, int backgroundHeight, bool collapsed,
                                  bool autoplayRunning, std::int32_t alwaysHint,
                                  std::int32_t state) {
  const int c = collapsed ? kCollapsedTop : 0;
  WindowLayout layout;
  layout.clientWidth = backgroundWidth;
  layout.clientHeight = backgroundHeight - c;

  layout.hint.x = 11;
  layout.hint.y = 237 - c;
  layout.hint.enabled = !collapsed && !autoplayRunning && alwaysHint == 0 && state > 2;

  layout.play.x = 11;
  layout.play.y = 269 - c;
  layout.play.enabled = !autoplayRunning && state > 2;

  if (autoplayRunning) {
    layout.stop.visible = true;
    layout.stop.x = 117;
    layout.stop.y = 237 - c;
    layout.start.visible = false;
  } else {
    layout.start.visible = true;
    layout.start.x = 117;
    layout.start.y = 237 - c;
    layout.start.enabled = state > 1;
    layout.stop.visible = false;
  }

  ButtonPlan& shown = collapsed ? layout.expand : layout.collapse;
  ButtonPlan& hidden = collapsed ? layout.collapse : layout.expand;
  shown.visible = true;
  shown.x = 117;
  shown.y = 269 - c;
  hidden.visible = false;
  return layout;
}

// The news ticker's place: 83 x 16, 2 pixels in from the right and bottom of the face.
struct TickerPlace {
  int x, y, width, height;
};
inline TickerPlace TickerPlaceIn(int faceWidth, int faceHeight) {
  return TickerPlace{faceWidth - 85, faceHeight - 18, 83, 16};
}

}  // namespace quillon
