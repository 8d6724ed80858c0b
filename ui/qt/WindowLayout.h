// Where the six buttons go and which of them are shown and enabled, as a plain calculation
// so that the rules can be checked without widgets. An empty optional means "leave as is".
#pragma once

#include <cstdint>
#include <optional>

namespace quillon {

inline constexpr int kCollapsedTop = 234;  // first background row shown when collapsed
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

}  // namespace quillon
