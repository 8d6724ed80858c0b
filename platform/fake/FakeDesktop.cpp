#include "platform/fake/FakeDesktop.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/NormalisedCoords.h"

namespace quillon {

FakeDesktop::FakeDesktop() = default;

WindowId FakeDesktop::CreateWindow(WindowId parent, const std::string& className,
                                   const std::string& title, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height) {
  std::scoped_lock lock(mutex_);
  if (parent != 0 && windows_.count(parent) == 0) return 0;
  const WindowId id = nextId_++;
  Window& w = windows_[id];
  w.parent = parent;
  w.className = className;
  w.title = title;
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;
  if (parent == 0) {
    topLevels_.push_back(id);
  } else {
    windows_[parent].children.push_back(id);
  }
  return id;
}

void FakeDesktop::DestroyWindow(WindowId window) {
  PixelSource dropped;  // destroyed outside the lock: it may own things that call back
  {
    std::scoped_lock lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    std::vector<WindowId> doomed{window};
    AddDescendantsLocked(window, doomed);
    const WindowId parent = it->second.parent;
    if (parent == 0) {
      topLevels_.erase(std::find(topLevels_.begin(), topLevels_.end(), window));
    } else {
      auto& siblings = windows_[parent].children;
      siblings.erase(std::find(siblings.begin(), siblings.end(), window));
    }
    for (WindowId id : doomed) {
      if (id == window) dropped = std::move(windows_[id].source);
      windows_.erase(id);
      if (foreground_ == id) foreground_ = 0;
    }
  }
}

void FakeDesktop::SetTitle(WindowId window, const std::string& title) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.title = title;
}

void FakeDesktop::SetClassUnreadable(WindowId window, bool unreadable) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.classUnreadable = unreadable;
}

void FakeDesktop::MoveWindow(WindowId window, std::int32_t x, std::int32_t y) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.x = x;
  it->second.y = y;
  it->second.changed = true;
}

void FakeDesktop::ResizeWindow(WindowId window, std::int32_t width, std::int32_t height) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.width = width;
  it->second.height = height;
  it->second.changed = true;
}

void FakeDesktop::SetPixelSource(WindowId window, PixelSource source) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.source = std::move(source);
  it->second.changed = true;
}

void FakeDesktop::MarkContentChanged(WindowId window) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.changed = true;
}

bool FakeDesktop::ContentChanged(WindowId window) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return true;
  const bool changed = it->second.changed;
  it->second.changed = false;
  return changed;
}

void FakeDesktop::SetPixels(WindowId window, PixelRows rows) {
  SetPixelSource(window, [rows = std::move(rows)](PixelRows& out) { out = rows; });
}

void FakeDesktop::SetForeground(WindowId window) {
  std::scoped_lock lock(mutex_);
  foreground_ = window;
}

void FakeDesktop::SetRefuseForeground(bool refuse) {
  std::scoped_lock lock(mutex_);
  refuseForeground_ = refuse;
}

int FakeDesktop::BringToFrontCount() const {
  std::scoped_lock lock(mutex_);
  return bringToFrontCount_;
}

void FakeDesktop::SetScreenSize(std::int32_t width, std::int32_t height) {
  std::scoped_lock lock(mutex_);
  screenWidth_ = width;
  screenHeight_ = height;
}

void FakeDesktop::SetCursor(PortPoint point) {
  std::scoped_lock lock(mutex_);
  cursor_ = point;
}

void FakeDesktop::SetCursorFails(bool fails) {
  std::scoped_lock lock(mutex_);
  cursorFails_ = fails;
}

std::vector<FakeDesktop::InputEvent> FakeDesktop::Events() const {
  std::scoped_lock lock(mutex_);
  return events_;
}

void FakeDesktop::ClearEvents() {
  std::scoped_lock lock(mutex_);
  events_.clear();
}

int FakeDesktop::CaptureCount() const {
  std::scoped_lock lock(mutex_);
  return captureCount_;
}

int FakeDesktop::TopLevelListCount() const {
  std::scoped_lock lock(mutex_);
  return topLevelListCount_;
}

int FakeDesktop::ClientRectCount() const {
  std::scoped_lock lock(mutex_);
  return clientRectCount_;
}

void FakeDesktop::SetTickCount(std::uint32_t tick) {
  std::scoped_lock lock(mutex_);
  tick_ = tick;
}

void FakeDesktop::Advance(std::uint32_t ms) {
  std::scoped_lock lock(mutex_);
  tick_ += ms;  // unsigned: wraps at 2^32 like the real tick count
}

void FakeDesktop::SetSleepHook(std::function<void(std::uint32_t)> hook) {
  std::scoped_lock lock(mutex_);
  sleepHook_ = std::move(hook);
}

std::vector<WindowId> FakeDesktop::TopLevelWindows() {
  std::scoped_lock lock(mutex_);
  ++topLevelListCount_;
  return topLevels_;
}

void FakeDesktop::AddDescendantsLocked(WindowId window, std::vector<WindowId>& out) const {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  for (WindowId child : it->second.children) {
    out.push_back(child);
    AddDescendantsLocked(child, out);
  }
}

std::vector<WindowId> FakeDesktop::Descendants(WindowId window) {
  std::scoped_lock lock(mutex_);
  std::vector<WindowId> out;
  AddDescendantsLocked(window, out);
  return out;
}

bool FakeDesktop::ClassName(WindowId window, std::string& out) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.classUnreadable) return false;
  out = it->second.className;
  return true;
}

std::string FakeDesktop::Title(WindowId window) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.title;
}

WindowId FakeDesktop::Parent(WindowId window) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.parent;
}

WindowId FakeDesktop::FirstChild(WindowId window) {
  std::scoped_lock lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.children.empty()) return 0;
  return it->second.children.front();
}

bool FakeDesktop::Exists(WindowId window) {
  std::scoped_lock lock(mutex_);
  return windows_.count(window) != 0;
}

WindowId FakeDesktop::FindTopLevel(const std::string& className, const std::string& title) {
  std::scoped_lock lock(mutex_);
  for (WindowId id : topLevels_) {
    const Window& w = windows_.at(id);
    if (!w.classUnreadable && w.className == className && w.title == title) return id;
  }
  return 0;
}

WindowId FakeDesktop::ForegroundWindow() {
  std::scoped_lock lock(mutex_);
  return foreground_;
}

void FakeDesktop::BringToFront(WindowId window) {
  std::scoped_lock lock(mutex_);
  ++bringToFrontCount_;
  if (refuseForeground_) return;
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  WindowId top = window;
  while (windows_.at(top).parent != 0) top = windows_.at(top).parent;
  foreground_ = top;
}

bool FakeDesktop::ClientRect(WindowId window, PortRect& out) {
  std::scoped_lock lock(mutex_);
  ++clientRectCount_;
  auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  out = PortRect{0, 0, it->second.width, it->second.height};
  return true;
}

bool FakeDesktop::Capture(WindowId window, const PortRect& rect, PixelRows& out) {
  PixelSource source;
  std::int32_t width = 0;
  std::int32_t height = 0;
  {
    std::scoped_lock lock(mutex_);
    ++captureCount_;
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.source) return false;
    source = it->second.source;
    width = it->second.width;
    height = it->second.height;
  }
  // Like a real capture, only rectangles inside the client area can be read.
  if (rect.left < 0 || rect.top < 0 || rect.width() <= 0 || rect.height() <= 0 ||
      rect.right > width || rect.bottom > height) {
    return false;
  }
  PixelRows whole;
  source(whole);
  if (whole.width != width || whole.height != height ||
      whole.bgr.size() != static_cast<std::size_t>(width) * height * 3) {
    return false;
  }
  // The window may have gone while its source drew.
  if (!Exists(window)) return false;
  out.width = rect.width();
  out.height = rect.height();
  out.bgr.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 3;
  for (std::int32_t y = 0; y < out.height; ++y) {
    std::memcpy(out.bgr.data() + y * rowBytes,
                whole.bgr.data() + (static_cast<std::size_t>(rect.top + y) * width + rect.left) * 3,
                rowBytes);
  }
  return true;
}

bool FakeDesktop::ClientToScreen(WindowId window, PortPoint& point) {
  std::scoped_lock lock(mutex_);
  if (windows_.count(window) == 0) return false;
  for (WindowId id = window; id != 0; id = windows_.at(id).parent) {
    point.x += windows_.at(id).x;
    point.y += windows_.at(id).y;
  }
  return true;
}

void FakeDesktop::ScreenSize(std::int32_t& width, std::int32_t& height) {
  std::scoped_lock lock(mutex_);
  width = screenWidth_;
  height = screenHeight_;
}

bool FakeDesktop::CursorPos(PortPoint& out) {
  std::scoped_lock lock(mutex_);
  if (cursorFails_) return false;
  out = cursor_;
  return true;
}

void FakeDesktop::RecordLocked(InputEvent::Kind kind, std::int32_t nx, std::int32_t ny) {
  InputEvent e;
  e.kind = kind;
  e.nx = nx;
  e.ny = ny;
  e.pixel = cursor_;
  e.time = tick_;
  events_.push_back(e);
}

void FakeDesktop::MoveAbsolute(std::int32_t nx, std::int32_t ny) {
  std::scoped_lock lock(mutex_);
  cursor_.x = PixelFromNormalised(nx, screenWidth_);
  cursor_.y = PixelFromNormalised(ny, screenHeight_);
  RecordLocked(InputEvent::Move, nx, ny);
}

void FakeDesktop::LeftDown() {
  std::scoped_lock lock(mutex_);
  RecordLocked(InputEvent::Down, 0, 0);
}

void FakeDesktop::LeftUp() {
  std::scoped_lock lock(mutex_);
  RecordLocked(InputEvent::Up, 0, 0);
}

std::uint32_t FakeDesktop::TickCount() {
  std::scoped_lock lock(mutex_);
  return tick_;
}

void FakeDesktop::Sleep(std::uint32_t ms) {
  std::function<void(std::uint32_t)> hook;
  {
    std::scoped_lock lock(mutex_);
    tick_ += ms;
    hook = sleepHook_;
  }
  if (hook) hook(ms);
}

}  // namespace quillon
