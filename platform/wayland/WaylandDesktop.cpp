#include "platform/wayland/WaylandDesktop.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/buffer.h>
#include <spa/param/format-utils.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/NormalisedCoords.h"
#include "platform/wayland/FramePixels.h"

namespace quillon {

namespace {

constexpr const char* kRemoteDesktopName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCastName = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScreenCastStream = "org.gnome.Mutter.ScreenCast.Stream";

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kPortalScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";
constexpr const char* kPortalSession = "org.freedesktop.portal.Session";
constexpr const char* kPortalRequestPrefix = "/org/freedesktop/portal/desktop/request/";
// The portal's choices: a monitor (not a window), the pointer, the cursor left out of the
// frames (they are compared exactly).
constexpr std::uint32_t kPortalMonitor = 1;
constexpr std::uint32_t kPortalPointer = 2;
constexpr std::uint32_t kPortalCursorHidden = 1;
// A portal answer: granted, refused by the user, or ended otherwise.
constexpr std::uint32_t kPortalGranted = 0;
constexpr std::uint32_t kPortalRefused = 1;

// The left button as Linux input codes number it (BTN_LEFT).
constexpr std::int32_t kLeftButton = 0x110;

// How long the compositor may take to answer a call, to name the stream and to send the
// first frame.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;
constexpr auto kStreamWait = std::chrono::seconds(5);
constexpr auto kFirstFrameWait = std::chrono::seconds(5);
// How long a portal request may take: the desktop may ask the user first.
constexpr auto kPortalQuickWait = std::chrono::seconds(10);
constexpr auto kPortalPromptWait = std::chrono::minutes(2);
// The first button press right after the session starts is lost unless the pointer has
// moved and a moment has passed.
constexpr auto kWarmUp = std::chrono::milliseconds(150);
// How long a read after a click waits at most for a frame made after it. A headless mutter
// without a GPU was measured taking 50 to 300 ms from a click to the frame that shows it.
constexpr auto kFrameAfterClick = std::chrono::milliseconds(1000);
// The frames have settled when none has come for this long.
constexpr auto kFramesSettle = std::chrono::milliseconds(150);

struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&error); }
  std::string Text(int r) const {
    if (error.message != nullptr) return error.message;
    if (error.name != nullptr) return error.name;
    std::string text = "error ";
    text += std::to_string(-r);
    text += " (";
    text += std::strerror(-r);
    text += ")";
    return text;
  }
  bool NoService() const {
    // A service that could be started on demand and failed to start is not there either.
    if (error.name != nullptr &&
        std::strncmp(error.name, "org.freedesktop.DBus.Error.Spawn.", 33) == 0) {
      return true;
    }
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_METHOD) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_UNKNOWN_INTERFACE);
  }
};

struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

struct SlotDeleter {
  void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

// The answer to a portal request: its Response signal, kept to read the results from.
struct PortalAnswer {
  bool done = false;
  std::uint32_t response = 2;
  Message message;
};

int OnPortalResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* answer = static_cast<PortalAnswer*>(userdata);
  if (answer->done) return 0;
  std::uint32_t response = 2;
  if (sd_bus_message_read(m, "u", &response) < 0) response = 2;
  answer->response = response;
  answer->message.reset(sd_bus_message_ref(m));
  answer->done = true;
  return 0;
}

// Moves `m`, a portal's Response, into the value of the result `key` when it is of `type`
// (entering its variant). False when the results hold no such entry.
bool EnterPortalResult(sd_bus_message* m, const char* key, const char* type) {
  if (m == nullptr || sd_bus_message_rewind(m, 1) < 0 || sd_bus_message_skip(m, "u") < 0 ||
      sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) {
    return false;
  }
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(m, "s", &name) < 0) return false;
    if (name != nullptr && std::strcmp(name, key) == 0 &&
        sd_bus_message_verify_type(m, 'v', type) > 0) {
      return sd_bus_message_enter_container(m, 'v', type) > 0;
    }
    if (sd_bus_message_skip(m, "v") < 0 || sd_bus_message_exit_container(m) < 0) return false;
  }
  return false;
}

// A portal's session or request handle as a string result (some portals send an object path).
bool PortalPathResult(sd_bus_message* m, const char* key, std::string& out) {
  const char* value = nullptr;
  if ((EnterPortalResult(m, key, "s") && sd_bus_message_read(m, "s", &value) > 0) ||
      (EnterPortalResult(m, key, "o") && sd_bus_message_read(m, "o", &value) > 0)) {
    out = value != nullptr ? value : "";
    return !out.empty();
  }
  return false;
}

bool LayoutOf(std::uint32_t format, wayland::FrameLayout& layout) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      layout = wayland::FrameLayout::kBGRx;
      return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      layout = wayland::FrameLayout::kRGBx;
      return true;
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
      layout = wayland::FrameLayout::kxRGB;
      return true;
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
      layout = wayland::FrameLayout::kxBGR;
      return true;
    default:
      return false;
  }
}

}  // namespace

// One remote desktop session with its screen cast, shared by the ports made from it.
class WaylandSession {
 public:
  ~WaylandSession() { Close(); }

  // The session through mutter's own interfaces, or through the desktop portal (`noPortal`
  // set when no portal with a remote desktop is on the bus at all).
  bool OpenMutter(std::string& error);
  bool OpenPortal(std::string& error, bool& noPortal);
  void Close();
  WaylandRoute Route() const { return route_; }

  // --- frames (PipeWire's thread writes, any thread reads) ---
  bool CopyRect(const PortRect& rect, PixelRows& out) {
    std::unique_lock lock(frameMutex_);
    if (clickPending_) {
      // The screen a click changes reaches us frames later than an X server would show it:
      // the first read after a click waits for a frame made after it and then for the frames
      // to settle (a program may repaint in steps), so that the game is not read as it was
      // before the click and the click repeated.
      const auto until = clickTime_ + kFrameAfterClick;
      frameCv_.wait_until(lock, until, [&] { return serial_ != clickSerial_ || lost_; });
      while (serial_ != clickSerial_ && !lost_ && std::chrono::steady_clock::now() < until) {
        const std::uint64_t seen = serial_;
        if (!frameCv_.wait_for(lock, kFramesSettle, [&] { return serial_ != seen || lost_; })) {
          break;
        }
      }
      clickPending_ = false;
    }
    return wayland::CopyFrameRect(frame_.View(), rect, out);
  }
  void NoteClick() {
    std::scoped_lock lock(frameMutex_);
    clickPending_ = true;
    clickSerial_ = serial_;
    clickTime_ = std::chrono::steady_clock::now();
  }
  void Size(std::int32_t& width, std::int32_t& height) {
    std::scoped_lock lock(frameMutex_);
    width = frame_.width;
    height = frame_.height;
  }
  std::uint64_t Serial() {
    std::scoped_lock lock(frameMutex_);
    return serial_;
  }

  // --- input ---
  void MovePointer(std::int32_t x, std::int32_t y);
  void Button(bool pressed);
  PortPoint Pointer() {
    std::scoped_lock lock(busMutex_);
    return pointer_;
  }

  bool Lost();
  std::string LostReason() {
    std::scoped_lock lock(reasonMutex_);
    return lostReason_;
  }

 private:
  // Calls an input method of the remote desktop session (busMutex_ held): on mutter's
  // session object, or on the portal's interface with the session's handle first. False (the
  // session taken as lost when the bus or the session is gone) on failure.
  template <typename... Args>
  bool CallInput(const char* member, const char* types, Args... args) {
    const bool portal = route_ == WaylandRoute::kPortal;
    BusError e;
    const int r = sd_bus_call_method(
        bus_, portal ? kPortalName : kRemoteDesktopName,
        portal ? kPortalPath : rdSession_.c_str(),
        portal ? kPortalRemoteDesktop : kRemoteDesktopSession, member, &e.error, nullptr, types,
        args...);
    if (r < 0 && sd_bus_is_open(bus_) <= 0) {
      MarkLost("the session bus went away");
    } else if (r < 0 && e.NoService()) {
      MarkLost(portal ? "the desktop portal's remote desktop is gone"
                      : "the compositor's remote desktop session is gone");
    } else if (r == -ETIMEDOUT || sd_bus_error_has_name(&e.error, SD_BUS_ERROR_NO_REPLY)) {
      // A compositor that does not answer a pointer event for seconds has hung; waiting on
      // it would only stall every click after this one.
      MarkLost(portal ? "the desktop portal stopped answering" : "the compositor stopped answering");
    }
    return r >= 0;
  }
  bool SendMotion(std::int32_t x, std::int32_t y) {
    if (route_ == WaylandRoute::kPortal) {
      return CallInput("NotifyPointerMotionAbsolute", "oa{sv}udd", portalSession_.c_str(), 0,
                       node_, static_cast<double>(x), static_cast<double>(y));
    }
    return CallInput("NotifyPointerMotionAbsolute", "sdd", streamPath_.c_str(),
                     static_cast<double>(x), static_cast<double>(y));
  }
  bool SendButton(bool pressed) {
    if (route_ == WaylandRoute::kPortal) {
      return CallInput("NotifyPointerButton", "oa{sv}iu", portalSession_.c_str(), 0, kLeftButton,
                       pressed ? 1u : 0u);
    }
    return CallInput("NotifyPointerButton", "ib", kLeftButton, pressed ? 1 : 0);
  }
  bool OpenBus(std::string& error);
  // Takes in what the bus brings (busMutex_ held) until `done`, the session is lost or `wait`
  // has passed. False when the bus went away.
  bool WaitOnBus(std::chrono::milliseconds wait, const std::function<bool()>& done);
  // Calls a portal method that answers later through a request object's Response, and waits
  // up to `wait` for that answer. `append` adds the call's arguments, given the handle token
  // its options must carry. False, with `error` (and `noService` when no portal is there),
  // when the call fails or no answer comes.
  bool PortalRequest(const char* interface, const char* member,
                     const std::function<int(sd_bus_message*, const char* token)>& append,
                     std::chrono::seconds wait, PortalAnswer& answer, std::string& error,
                     bool* noService = nullptr);
  // Follows the signals that say the session ended: `closedPath`'s Closed on `closedInterface`,
  // and `owner` leaving the bus. Negative (an errno) when it cannot.
  int FollowEnd(const char* closedPath, const char* closedInterface, const char* owner);
  void MarkLost(const std::string& why) {
    if (!lost_.exchange(true)) {
      std::scoped_lock lock(reasonMutex_);
      lostReason_ = why;
    }
  }
  bool StartStream(std::string& error);

  static int OnStreamAdded(sd_bus_message* m, void* self, sd_bus_error*);
  static int OnClosed(sd_bus_message*, void* self, sd_bus_error*);
  static int OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*);
  static void OnStreamState(void* self, pw_stream_state old, pw_stream_state state,
                            const char* error);
  static void OnParamChanged(void* self, std::uint32_t id, const spa_pod* param);
  static void OnProcess(void* self);

  std::mutex busMutex_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* addedSlot_ = nullptr;
  sd_bus_slot* closedSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  WaylandRoute route_ = WaylandRoute::kMutter;
  // The name whose leaving the bus ends the session: mutter's, or the portal's.
  std::string ownerName_;
  std::string rdSession_;
  // The portal's session handle, the unique name it is made from and a counter for tokens.
  std::string portalSession_;
  std::string senderPart_;
  unsigned tokens_ = 0;
  // The PipeWire connection the portal handed over; -1 for PipeWire's own socket.
  int pipewireFd_ = -1;
  std::string scSession_;
  std::string streamPath_;
  std::uint32_t node_ = 0;
  bool nodeKnown_ = false;
  bool started_ = false;
  PortPoint pointer_;

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook streamHook_{};
  pw_stream_events streamEvents_{};

  std::mutex frameMutex_;
  std::condition_variable frameCv_;
  wayland::KeptFrame frame_;
  std::uint64_t serial_ = 0;
  bool clickPending_ = false;
  std::uint64_t clickSerial_ = 0;
  std::chrono::steady_clock::time_point clickTime_;
  // Written on PipeWire's thread only.
  wayland::FrameLayout layout_ = wayland::FrameLayout::kBGRx;
  bool formatUsable_ = false;
  std::int32_t formatWidth_ = 0;
  std::int32_t formatHeight_ = 0;
  std::atomic<bool> unusableFormat_{false};
  std::atomic<bool> streaming_{false};

  std::atomic<bool> lost_{false};
  std::mutex reasonMutex_;
  std::string lostReason_;

  friend class WaylandDesktop;
};

int WaylandSession::OnStreamAdded(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* session = static_cast<WaylandSession*>(self);
  std::uint32_t node = 0;
  if (sd_bus_message_read(m, "u", &node) >= 0) {
    session->node_ = node;
    session->nodeKnown_ = true;
  }
  return 0;
}

int WaylandSession::OnClosed(sd_bus_message*, void* self, sd_bus_error*) {
  auto* session = static_cast<WaylandSession*>(self);
  session->MarkLost(session->route_ == WaylandRoute::kPortal
                        ? "the desktop closed the remote desktop session"
                        : "the compositor closed the remote desktop session");
  return 0;
}

int WaylandSession::OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  auto* session = static_cast<WaylandSession*>(self);
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) >= 0 && name != nullptr &&
      session->ownerName_ == name && newOwner != nullptr && newOwner[0] == '\0') {
    session->MarkLost(session->route_ == WaylandRoute::kPortal
                          ? "the desktop portal left the session bus"
                          : "the compositor left the session bus");
  }
  return 0;
}

void WaylandSession::OnStreamState(void* self, pw_stream_state, pw_stream_state state,
                                   const char* error) {
  auto* session = static_cast<WaylandSession*>(self);
  if (state == PW_STREAM_STATE_STREAMING) session->streaming_ = true;
  if (state == PW_STREAM_STATE_ERROR) {
    std::string why = "the screen cast's stream failed";
    if (error != nullptr) {
      why += ": ";
      why += error;
    }
    session->MarkLost(why);
  } else if (state == PW_STREAM_STATE_UNCONNECTED && session->streaming_) {
    session->MarkLost("the screen cast's stream ended");
  }
  session->frameCv_.notify_all();
}

void WaylandSession::OnParamChanged(void* self, std::uint32_t id, const spa_pod* param) {
  auto* session = static_cast<WaylandSession*>(self);
  if (param == nullptr || id != SPA_PARAM_Format) return;
  std::uint32_t mediaType = 0;
  std::uint32_t mediaSubtype = 0;
  spa_video_info_raw info{};
  if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
      mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
      spa_format_video_raw_parse(param, &info) < 0 ||
      !LayoutOf(info.format, session->layout_)) {
    session->formatUsable_ = false;
    session->unusableFormat_ = true;
    session->frameCv_.notify_all();
    return;
  }
  session->formatUsable_ = true;
  session->formatWidth_ = static_cast<std::int32_t>(info.size.width);
  session->formatHeight_ = static_cast<std::int32_t>(info.size.height);

  // Buffers in memory we can read: shared memory, never DMA-BUF.
  std::uint8_t buffer[256];
  spa_pod_builder b{};
  spa_pod_builder_init(&b, buffer, sizeof(buffer));
  spa_pod_frame f{};
  spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
  spa_pod_builder_add(&b, SPA_PARAM_BUFFERS_dataType,
                      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)),
                      0);
  const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &f))};
  pw_stream_update_params(session->stream_, params, 1);
}

void WaylandSession::OnProcess(void* self) {
  auto* session = static_cast<WaylandSession*>(self);
  // Only the newest frame matters: older ones waiting behind it go back at once.
  pw_buffer* newest = nullptr;
  while (pw_buffer* b = pw_stream_dequeue_buffer(session->stream_)) {
    if (newest != nullptr) pw_stream_queue_buffer(session->stream_, newest);
    newest = b;
  }
  if (newest == nullptr) return;
  const spa_buffer* buffer = newest->buffer;
  if (session->formatUsable_ && buffer != nullptr && buffer->n_datas >= 1) {
    const spa_data& d = buffer->datas[0];
    const bool readable = (d.type == SPA_DATA_MemPtr || d.type == SPA_DATA_MemFd) &&
                          d.data != nullptr && d.chunk != nullptr;
    // A chunk of no bytes carries no picture (only news of the cursor, say), and a corrupted
    // one a picture not to be trusted.
    if (readable && d.chunk->size > 0 && (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0 &&
        d.chunk->offset < d.maxsize) {
      wayland::FrameView view;
      view.data = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
      view.size = std::min<std::size_t>(d.chunk->size, d.maxsize - d.chunk->offset);
      view.width = session->formatWidth_;
      view.height = session->formatHeight_;
      view.stride = d.chunk->stride > 0 ? d.chunk->stride : session->formatWidth_ * 4;
      view.layout = session->layout_;
      std::unique_lock lock(session->frameMutex_);
      if (wayland::KeepFrame(view, session->frame_)) {
        ++session->serial_;
        lock.unlock();
        session->frameCv_.notify_all();
      }
    }
  }
  pw_stream_queue_buffer(session->stream_, newest);
}

bool WaylandSession::OpenBus(std::string& error) {
  const int r = sd_bus_open_user(&bus_);
  if (r < 0) {
    bus_ = nullptr;
    error = "no D-Bus session bus to reach the desktop through (";
    error += std::strerror(-r);
    error += "); run inside a desktop session, or log in to an X11 session";
    return false;
  }
  sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
  return true;
}

int WaylandSession::FollowEnd(const char* closedPath, const char* closedInterface,
                              const char* owner) {
  ownerName_ = owner;
  int r = sd_bus_match_signal(bus_, &closedSlot_, nullptr, closedPath, closedInterface, "Closed",
                              &WaylandSession::OnClosed, this);
  if (r >= 0) {
    // A compositor or portal that ends sends no Closed: its name leaving the bus says it.
    std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='";
    rule += owner;
    rule += "'";
    r = sd_bus_add_match(bus_, &ownerSlot_, rule.c_str(), &WaylandSession::OnOwnerChanged, this);
  }
  return r;
}

bool WaylandSession::OpenMutter(std::string& error) {
  std::scoped_lock lock(busMutex_);
  route_ = WaylandRoute::kMutter;
  if (!OpenBus(error)) return false;
  int r = 0;
  const char* path = nullptr;
  {
    BusError e;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus_, kRemoteDesktopName, kRemoteDesktopPath, kRemoteDesktopName,
                           "CreateSession", &e.error, &reply, "");
    Message hold(reply);
    if (r < 0 || sd_bus_message_read(reply, "o", &path) < 0) {
      error = "the desktop's remote desktop interface (";
      error += kRemoteDesktopName;
      error += ") does not answer: ";
      error += e.Text(r);
      error += e.NoService() ? "; this needs GNOME's compositor (mutter) on Wayland, or log in "
                               "to an X11 session"
                             : "";
      return false;
    }
    rdSession_ = path;
  }
  std::string sessionId;
  {
    BusError e;
    char* id = nullptr;
    r = sd_bus_get_property_string(bus_, kRemoteDesktopName, rdSession_.c_str(),
                                   kRemoteDesktopSession, "SessionId", &e.error, &id);
    if (r < 0 || id == nullptr) {
      error = "the remote desktop session gave no SessionId: ";
      error += e.Text(r);
      return false;
    }
    sessionId = id;
    std::free(id);
  }
  {
    BusError e;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus_, kScreenCastName, kScreenCastPath, kScreenCastName,
                           "CreateSession", &e.error, &reply, "a{sv}", 1,
                           "remote-desktop-session-id", "s", sessionId.c_str());
    Message hold(reply);
    if (r < 0 || sd_bus_message_read(reply, "o", &path) < 0) {
      error = "the desktop's screen cast interface (";
      error += kScreenCastName;
      error += ") does not answer: ";
      error += e.Text(r);
      return false;
    }
    scSession_ = path;
  }
  {
    // The primary monitor (an empty connector), without the cursor drawn into the frames:
    // the pictures are compared exactly.
    BusError e;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus_, kScreenCastName, scSession_.c_str(), kScreenCastSession,
                           "RecordMonitor", &e.error, &reply, "sa{sv}", "", 1, "cursor-mode",
                           "u", 0u);
    Message hold(reply);
    if (r < 0 || sd_bus_message_read(reply, "o", &path) < 0) {
      error = "the screen cast of the monitor could not be made: ";
      error += e.Text(r);
      return false;
    }
    streamPath_ = path;
  }
  r = sd_bus_match_signal(bus_, &addedSlot_, nullptr, streamPath_.c_str(), kScreenCastStream,
                          "PipeWireStreamAdded", &WaylandSession::OnStreamAdded, this);
  if (r >= 0) r = FollowEnd(rdSession_.c_str(), kRemoteDesktopSession, kRemoteDesktopName);
  if (r < 0) {
    error = "cannot follow the screen cast's signals on the session bus: ";
    error += std::strerror(-r);
    return false;
  }
  {
    BusError e;
    r = sd_bus_call_method(bus_, kRemoteDesktopName, rdSession_.c_str(), kRemoteDesktopSession,
                           "Start", &e.error, nullptr, "");
    if (r < 0) {
      error = "the remote desktop session did not start: ";
      error += e.Text(r);
      error += " (access may have been refused)";
      return false;
    }
    started_ = true;
  }
  if (!WaitOnBus(kStreamWait, [&] { return nodeKnown_; })) {
    error = "the session bus went away while the screen cast started";
    return false;
  }
  if (!nodeKnown_) {
    error = lost_ ? std::string("the compositor closed the session as it started")
                  : std::string("the screen cast named no PipeWire stream within 5 s");
    return false;
  }
  return StartStream(error);
}

bool WaylandSession::WaitOnBus(std::chrono::milliseconds wait,
                               const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!done() && !lost_) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return false;
    if (r > 0) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    sd_bus_wait(bus_, static_cast<std::uint64_t>(
                          std::chrono::duration_cast<std::chrono::microseconds>(deadline - now)
                              .count()));
  }
  return true;
}

bool WaylandSession::PortalRequest(
    const char* interface, const char* member,
    const std::function<int(sd_bus_message*, const char* token)>& append,
    std::chrono::seconds wait, PortalAnswer& answer, std::string& error, bool* noService) {
  const std::string token = "quillon" + std::to_string(++tokens_);
  // The request object's path is known before the call: follow its Response first, so that
  // an answer given at once is not missed.
  std::string expected = kPortalRequestPrefix + senderPart_ + "/" + token;
  sd_bus_slot* raw = nullptr;
  int r = sd_bus_match_signal(bus_, &raw, nullptr, expected.c_str(), kPortalRequest, "Response",
                              &OnPortalResponse, &answer);
  Slot slot(raw);
  if (r < 0) {
    error = "cannot follow the desktop portal's answers on the session bus: ";
    error += std::strerror(-r);
    return false;
  }
  sd_bus_message* call = nullptr;
  r = sd_bus_message_new_method_call(bus_, &call, kPortalName, kPortalPath, interface, member);
  Message callHold(call);
  if (r >= 0) r = append(call, token.c_str());
  if (r < 0) {
    error = "cannot make the call to the desktop portal: ";
    error += std::strerror(-r);
    return false;
  }
  BusError e;
  sd_bus_message* reply = nullptr;
  r = sd_bus_call(bus_, call, kCallTimeoutUs, &e.error, &reply);
  Message replyHold(reply);
  const char* handle = nullptr;
  if (r < 0 || sd_bus_message_read(reply, "o", &handle) <= 0 || handle == nullptr) {
    if (noService != nullptr) *noService = e.NoService();
    error = "the desktop portal's ";
    error += member;
    error += " failed: ";
    error += e.Text(r);
    return false;
  }
  if (expected != handle) {
    // An older portal names its request object otherwise.
    expected = handle;
    r = sd_bus_match_signal(bus_, &raw, nullptr, expected.c_str(), kPortalRequest, "Response",
                            &OnPortalResponse, &answer);
    slot.reset(raw);
    if (r < 0) {
      error = "cannot follow the desktop portal's answers on the session bus";
      return false;
    }
  }
  if (!WaitOnBus(wait, [&] { return answer.done; })) {
    error = "the session bus went away while waiting for the desktop portal";
    return false;
  }
  if (!answer.done) {
    // Withdraw the question, so that no prompt stays open for nothing.
    sd_bus_call_method(bus_, kPortalName, expected.c_str(), kPortalRequest, "Close", nullptr,
                       nullptr, "");
    error = lost_ ? LostReason() : "the desktop portal gave no answer to " + std::string(member);
    return false;
  }
  return true;
}

bool WaylandSession::OpenPortal(std::string& error, bool& noPortal) {
  std::scoped_lock lock(busMutex_);
  route_ = WaylandRoute::kPortal;
  noPortal = false;
  if (!OpenBus(error)) return false;
  // Request and session handles are made from this connection's unique name: ":1.42" gives
  // "1_42".
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus_, &unique) < 0 || unique == nullptr) {
    error = "the session bus gave this program no name";
    return false;
  }
  senderPart_ = unique[0] == ':' ? unique + 1 : unique;
  for (char& c : senderPart_) {
    if (c == '.') c = '_';
  }

  const auto refused = [&](const PortalAnswer& answer, const char* what) {
    if (answer.response == kPortalRefused) {
      error = "access to the screen and the pointer was refused at the desktop's prompt; allow "
              "screen sharing and remote control when the desktop asks, or log in to an X11 "
              "session";
    } else {
      error = "the desktop portal ended the request to ";
      error += what;
      error += " (answer ";
      error += std::to_string(answer.response);
      error += ")";
    }
  };
  // One request of the portal, answered and granted; false, with `error`, otherwise.
  const auto ask = [&](const char* interface, const char* member, const char* what,
                       const std::function<int(sd_bus_message*, const char* token)>& append,
                       std::chrono::seconds wait, PortalAnswer& answer, bool* noService) {
    if (!PortalRequest(interface, member, append, wait, answer, error, noService)) return false;
    if (answer.response != kPortalGranted) {
      refused(answer, what);
      return false;
    }
    return true;
  };
  {
    PortalAnswer answer;
    const std::string sessionToken = "quillon" + std::to_string(++tokens_);
    if (!ask(
            kPortalRemoteDesktop, "CreateSession", "open a remote desktop session",
            [&](sd_bus_message* m, const char* token) {
              return sd_bus_message_append(m, "a{sv}", 2, "handle_token", "s", token,
                                           "session_handle_token", "s", sessionToken.c_str());
            },
            kPortalQuickWait, answer, &noPortal)) {
      if (noPortal) {
        const std::string why = error.substr(error.find(" failed: ") + 9);
        error = "no desktop portal with a remote desktop (";
        error += kPortalName;
        error += ") answers: " + why;
      }
      return false;
    }
    if (!PortalPathResult(answer.message.get(), "session_handle", portalSession_)) {
      error = "the desktop portal made a session but did not name it";
      return false;
    }
  }
  if (FollowEnd(portalSession_.c_str(), kPortalSession, kPortalName) < 0) {
    error = "cannot follow the desktop portal's signals on the session bus";
    return false;
  }
  {
    PortalAnswer answer;
    if (!ask(
            kPortalRemoteDesktop, "SelectDevices", "choose the pointer",
            [&](sd_bus_message* m, const char* token) {
              return sd_bus_message_append(m, "oa{sv}", portalSession_.c_str(), 2, "handle_token",
                                           "s", token, "types", "u", kPortalPointer);
            },
            kPortalQuickWait, answer, nullptr)) {
      return false;
    }
  }
  {
    // One monitor, the portal's (or the user's) choice. A remote desktop session cannot be
    // kept across starts, so no restore token is asked for: the desktop asks at each start.
    PortalAnswer answer;
    if (!ask(
            kPortalScreenCast, "SelectSources", "choose the monitor",
            [&](sd_bus_message* m, const char* token) {
              return sd_bus_message_append(m, "oa{sv}", portalSession_.c_str(), 4, "handle_token",
                                           "s", token, "types", "u", kPortalMonitor, "multiple",
                                           "b", 0, "cursor_mode", "u", kPortalCursorHidden);
            },
            kPortalQuickWait, answer, nullptr)) {
      return false;
    }
  }
  {
    // Here the desktop asks the user.
    PortalAnswer answer;
    if (!ask(
            kPortalRemoteDesktop, "Start", "start sharing the screen",
            [&](sd_bus_message* m, const char* token) {
              return sd_bus_message_append(m, "osa{sv}", portalSession_.c_str(), "", 1,
                                           "handle_token", "s", token);
            },
            kPortalPromptWait, answer, nullptr)) {
      if (error.rfind("the desktop portal gave no answer", 0) == 0) {
        error = "nobody answered the desktop's prompt to share the screen within 2 minutes";
      }
      return false;
    }
    started_ = true;
    sd_bus_message* m = answer.message.get();
    std::uint32_t devices = 0;
    if (EnterPortalResult(m, "devices", "u")) sd_bus_message_read(m, "u", &devices);
    if ((devices & kPortalPointer) == 0) {
      error = "the desktop shares the screen but not the pointer; allow remote control when it "
              "asks";
      return false;
    }
    if (!EnterPortalResult(m, "streams", "a(ua{sv})") ||
        sd_bus_message_enter_container(m, 'a', "(ua{sv})") <= 0 ||
        sd_bus_message_enter_container(m, 'r', "ua{sv}") <= 0 ||
        sd_bus_message_read(m, "u", &node_) <= 0) {
      error = "the desktop shares no screen (its answer names no stream)";
      return false;
    }
    nodeKnown_ = true;
  }
  {
    BusError e;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, kPortalName, kPortalPath, kPortalScreenCast,
                                     "OpenPipeWireRemote", &e.error, &reply, "oa{sv}",
                                     portalSession_.c_str(), 0);
    Message hold(reply);
    int fd = -1;
    if (r < 0 || sd_bus_message_read(reply, "h", &fd) <= 0 || fd < 0) {
      error = "the desktop portal gave no connection to the screen cast's frames: ";
      error += e.Text(r);
      return false;
    }
    // The message owns the one it carries.
    pipewireFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (pipewireFd_ < 0) {
      error = "cannot keep the connection to the screen cast's frames: ";
      error += std::strerror(errno);
      return false;
    }
  }
  return StartStream(error);
}

bool WaylandSession::StartStream(std::string& error) {
  static std::once_flag pipewireReady;
  std::call_once(pipewireReady, [] { pw_init(nullptr, nullptr); });
  loop_ = pw_thread_loop_new("quillon-screen", nullptr);
  if (loop_ == nullptr) {
    error = "cannot start PipeWire's thread";
    return false;
  }
  pw_thread_loop_lock(loop_);
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (context_ != nullptr && pipewireFd_ >= 0) {
    // PipeWire takes the portal's connection over, and closes it in the end.
    core_ = pw_context_connect_fd(context_, pipewireFd_, nullptr, 0);
    pipewireFd_ = -1;
  } else if (context_ != nullptr) {
    core_ = pw_context_connect(context_, nullptr, 0);
  }
  if (core_ == nullptr) {
    pw_thread_loop_unlock(loop_);
    error = "PipeWire does not answer (";
    error += std::strerror(errno);
    error += "); the screen cast's frames come through it: is pipewire running?";
    return false;
  }
  stream_ = pw_stream_new(core_, "quillon-screen",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                            "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  if (stream_ == nullptr) {
    pw_thread_loop_unlock(loop_);
    error = "cannot make a PipeWire stream";
    return false;
  }
  streamEvents_.version = PW_VERSION_STREAM_EVENTS;
  streamEvents_.state_changed = &WaylandSession::OnStreamState;
  streamEvents_.param_changed = &WaylandSession::OnParamChanged;
  streamEvents_.process = &WaylandSession::OnProcess;
  pw_stream_add_listener(stream_, &streamHook_, &streamEvents_, this);

  // Any four-byte layout of raw video, any size, any rate.
  std::uint8_t buffer[1024];
  spa_pod_builder b{};
  spa_pod_builder_init(&b, buffer, sizeof(buffer));
  spa_pod_frame f{};
  spa_rectangle size{1024, 768};
  spa_rectangle minSize{1, 1};
  spa_rectangle maxSize{16384, 16384};
  spa_fraction rate{30, 1};
  spa_fraction minRate{0, 1};
  spa_fraction maxRate{1000, 1};
  spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_add(
      &b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
      SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                             SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                             SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR,
                             SPA_VIDEO_FORMAT_ABGR),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate), 0);
  const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &f))};
  const int r = pw_stream_connect(
      stream_, PW_DIRECTION_INPUT, node_,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
      params, 1);
  if (r < 0) {
    pw_thread_loop_unlock(loop_);
    error = "cannot connect to the screen cast's PipeWire stream: ";
    error += std::strerror(-r);
    return false;
  }
  if (pw_thread_loop_start(loop_) < 0) {
    pw_thread_loop_unlock(loop_);
    error = "cannot start PipeWire's thread";
    return false;
  }
  pw_thread_loop_unlock(loop_);

  std::unique_lock lock(frameMutex_);
  frameCv_.wait_for(lock, kFirstFrameWait,
                    [&] { return serial_ > 0 || lost_ || unusableFormat_; });
  if (serial_ == 0) {
    if (unusableFormat_) {
      error = "the screen cast offers no pixel layout this program reads";
    } else if (lost_) {
      std::scoped_lock reason(reasonMutex_);
      error = lostReason_;
    } else {
      error =
          "the screen cast gave no picture within 5 s: PipeWire's session manager "
          "(WirePlumber) may not be running";
    }
    return false;
  }
  const std::int32_t width = frame_.width;
  const std::int32_t height = frame_.height;
  lock.unlock();
  // The warm-up the first press needs: the pointer to the middle, then a moment.
  pointer_ = PortPoint{width / 2, height / 2};
  SendMotion(pointer_.x, pointer_.y);
  std::this_thread::sleep_for(kWarmUp);
  return true;
}

void WaylandSession::Close() {
  // Taken before the stream goes: its end, which this brings about, is no loss of the session.
  const bool endSession = !lost_;
  if (loop_ != nullptr) pw_thread_loop_stop(loop_);
  if (stream_ != nullptr) {
    pw_stream_destroy(stream_);
    stream_ = nullptr;
  }
  if (core_ != nullptr) {
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
  if (context_ != nullptr) {
    pw_context_destroy(context_);
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    pw_thread_loop_destroy(loop_);
    loop_ = nullptr;
  }
  if (pipewireFd_ >= 0) {
    close(pipewireFd_);
    pipewireFd_ = -1;
  }
  std::scoped_lock lock(busMutex_);
  if (bus_ == nullptr) return;
  if (endSession && sd_bus_is_open(bus_) > 0) {
    // Ending the remote desktop session ends its screen cast too.
    if (route_ == WaylandRoute::kPortal && !portalSession_.empty()) {
      sd_bus_call_method(bus_, kPortalName, portalSession_.c_str(), kPortalSession, "Close",
                         nullptr, nullptr, "");
    } else if (route_ == WaylandRoute::kMutter && !rdSession_.empty()) {
      sd_bus_call_method(bus_, kRemoteDesktopName, rdSession_.c_str(), kRemoteDesktopSession,
                         "Stop", nullptr, nullptr, "");
    }
  }
  addedSlot_ = sd_bus_slot_unref(addedSlot_);
  closedSlot_ = sd_bus_slot_unref(closedSlot_);
  ownerSlot_ = sd_bus_slot_unref(ownerSlot_);
  bus_ = sd_bus_flush_close_unref(bus_);
}

void WaylandSession::MovePointer(std::int32_t x, std::int32_t y) {
  std::scoped_lock lock(busMutex_);
  if (lost_) return;
  if (SendMotion(x, y)) pointer_ = PortPoint{x, y};
}

void WaylandSession::Button(bool pressed) {
  std::scoped_lock lock(busMutex_);
  if (lost_) return;
  if (SendButton(pressed) && !pressed) NoteClick();
}

bool WaylandSession::Lost() {
  if (lost_) return true;
  std::scoped_lock lock(busMutex_);
  // Signals that came meanwhile (the session closed) are taken in here.
  for (;;) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) {
      MarkLost("the session bus went away");
      break;
    }
    if (r == 0) break;
  }
  return lost_;
}

// ---------------------------------------------------------------------------------------

WaylandDesktop::WaylandDesktop(std::shared_ptr<WaylandSession> session)
    : session_(std::move(session)) {}

WaylandDesktop::~WaylandDesktop() = default;

std::unique_ptr<WaylandDesktop> WaylandDesktop::Open(WaylandRoute route, std::string& error) {
  if (route != WaylandRoute::kMutter) {
    auto session = std::make_shared<WaylandSession>();
    bool noPortal = false;
    if (session->OpenPortal(error, noPortal)) {
      return std::unique_ptr<WaylandDesktop>(new WaylandDesktop(std::move(session)));
    }
    // Mutter's interfaces only where there is no portal to ask: never past a refusal.
    if (route == WaylandRoute::kPortal || !noPortal) return nullptr;
  }
  const std::string portalError = route == WaylandRoute::kAuto ? error + "; " : std::string();
  auto session = std::make_shared<WaylandSession>();
  if (!session->OpenMutter(error)) {
    error = portalError + error;
    return nullptr;
  }
  return std::unique_ptr<WaylandDesktop>(new WaylandDesktop(std::move(session)));
}

WaylandRoute WaylandDesktop::Route() const { return session_->Route(); }

const char* WaylandDesktop::RouteName(WaylandRoute route) {
  switch (route) {
    case WaylandRoute::kPortal:
      return "the desktop portal";
    case WaylandRoute::kMutter:
      return "mutter's screen cast and remote desktop";
    case WaylandRoute::kAuto:
      break;
  }
  return "the desktop portal, else mutter's screen cast and remote desktop";
}

std::unique_ptr<WaylandDesktop> WaylandDesktop::Share() const {
  return std::unique_ptr<WaylandDesktop>(new WaylandDesktop(session_));
}

std::vector<WindowId> WaylandDesktop::TopLevelWindows() {
  if (session_->Lost()) return {};
  return {kScreenWindow};
}

std::vector<WindowId> WaylandDesktop::Descendants(WindowId) { return {}; }

bool WaylandDesktop::ClassName(WindowId, std::string&) { return false; }

std::string WaylandDesktop::Title(WindowId) { return {}; }

WindowId WaylandDesktop::Parent(WindowId) { return 0; }

WindowId WaylandDesktop::FirstChild(WindowId) { return 0; }

bool WaylandDesktop::Exists(WindowId window) {
  return window == kScreenWindow && !session_->Lost();
}

WindowId WaylandDesktop::FindTopLevel(const std::string&, const std::string&) { return 0; }

WindowId WaylandDesktop::ForegroundWindow() { return kScreenWindow; }

void WaylandDesktop::BringToFront(WindowId) {}

bool WaylandDesktop::ClientRect(WindowId window, PortRect& out) {
  if (window != kScreenWindow) return false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  session_->Size(width, height);
  if (width <= 0 || height <= 0) return false;
  out = PortRect{0, 0, width, height};
  return true;
}

bool WaylandDesktop::Capture(WindowId window, const PortRect& rect, PixelRows& out) {
  if (window != kScreenWindow) return false;
  return session_->CopyRect(rect, out);
}

bool WaylandDesktop::ClientToScreen(WindowId window, PortPoint&) {
  return window == kScreenWindow;
}

bool WaylandDesktop::CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) {
  PortRect whole;
  if (!ClientRect(window, whole) || !session_->CopyRect(whole, out)) return false;
  part = whole;
  return true;
}

bool WaylandDesktop::ContentChanged(WindowId window) {
  if (window != kScreenWindow) return true;
  const std::uint64_t serial = session_->Serial();
  const bool changed = serial != lastSeenFrame_ || lastSeenFrame_ == 0;
  lastSeenFrame_ = serial;
  return changed;
}

void WaylandDesktop::ScreenSize(std::int32_t& width, std::int32_t& height) {
  session_->Size(width, height);
}

bool WaylandDesktop::CursorPos(PortPoint& out) {
  out = session_->Pointer();
  return true;
}

void WaylandDesktop::MoveAbsolute(std::int32_t nx, std::int32_t ny) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  session_->Size(width, height);
  session_->MovePointer(PixelFromNormalised(nx, width), PixelFromNormalised(ny, height));
}

void WaylandDesktop::LeftDown() { session_->Button(true); }

void WaylandDesktop::LeftUp() { session_->Button(false); }

std::uint32_t WaylandDesktop::TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void WaylandDesktop::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool WaylandDesktop::ConnectionLost() { return session_->Lost(); }

std::string WaylandDesktop::ConnectionLostReason() { return session_->LostReason(); }

std::uint64_t WaylandDesktop::FramesReceived() const { return session_->Serial(); }

}  // namespace quillon
