#include "platform/x11/X11Desktop.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/NormalisedCoords.h"

namespace quillon {

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for a reply; errors come back here (and are dropped) instead of into the event queue.
template <typename T, typename Cookie, typename Fn>
Reply<T> Get(xcb_connection_t* c, Fn fn, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  Reply<T> reply(fn(c, cookie, &error));
  std::free(error);
  return reply;
}

// A property reply's raw value; false when the property is absent, unreadable or (unless
// `type` is XCB_ATOM_ANY) of another type.
bool ReplyValue(const Reply<xcb_get_property_reply_t>& reply, xcb_atom_t type, std::string& value) {
  if (!reply || reply->type == XCB_ATOM_NONE) return false;
  if (type != XCB_ATOM_ANY && reply->type != type) return false;
  const int length = xcb_get_property_value_length(reply.get());
  value.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
               length > 0 ? static_cast<std::size_t>(length) : 0);
  return true;
}

// Sends nothing more; waits until the server has handled a checked request, dropping errors.
bool Check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  const bool ok = error == nullptr;
  std::free(error);
  return ok;
}

struct PixelFormat {
  int bitsPerPixel = 0;
  int scanlinePad = 0;
  std::uint32_t red = 0, green = 0, blue = 0;
};

// Shift and width of a contiguous channel mask.
void MaskShape(std::uint32_t mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  if (mask == 0) return;
  while (((mask >> shift) & 1u) == 0) ++shift;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
}

std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
  int shift = 0;
  int bits = 0;
  MaskShape(mask, shift, bits);
  if (bits == 0) return 0;
  const std::uint32_t v = (value & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
  // Widen a short channel so that its maximum becomes 255.
  return static_cast<std::uint8_t>(v * 255u / ((1u << bits) - 1u));
}

// How much of WM_CLASS is read: far more than any class the monitor looks for.
constexpr std::uint32_t kClassBytes = 1024;

// WM_CLASS is "instance\0class\0": the class is the second string.
bool ClassFromWmClass(const std::string& value, std::string& out) {
  const std::size_t end = value.find('\0');
  if (end == std::string::npos) return false;
  const std::string rest = value.substr(end + 1);
  out = rest.substr(0, rest.find('\0'));
  return true;
}

}  // namespace

struct X11Desktop::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  bool lsbFirst = true;  // the server's image byte order
  std::map<std::uint8_t, std::pair<int, int>> formats;   // depth -> (bits per pixel, pad)
  std::map<xcb_visualid_t, xcb_visualtype_t> visuals;
  xcb_visualid_t rootVisual = 0;

  xcb_atom_t wmState = 0;
  xcb_atom_t netWmName = 0;
  xcb_atom_t utf8String = 0;
  xcb_atom_t netActiveWindow = 0;
  xcb_atom_t netSupportingWmCheck = 0;
  xcb_atom_t netClientList = 0;
  xcb_atom_t netClientListStacking = 0;

  // MIT-SHM for captures of the screen, when the server offers it and shares our memory (a
  // remote display does not): one segment, grown as needed.
  bool shmUsable = false;
  xcb_shm_seg_t shmSeg = 0;
  int shmId = -1;
  std::uint8_t* shmData = nullptr;
  std::size_t shmSize = 0;
  bool lastCaptureShared = false;

  // DAMAGE: one damage object per window asked about, and whether it has been drawn into
  // since the last question.
  bool damageUsable = false;
  std::uint8_t damageEventBase = 0;
  struct Watched {
    xcb_damage_damage_t damage = 0;
    bool changed = false;
  };
  std::map<xcb_window_t, Watched> watched;
  static constexpr std::size_t kMaxWatched = 256;

  // Every window whose children or WM_STATE a walk of the tree read is watched for changes to
  // them (structure and property events on this connection); while none is reported, the
  // walk's result still holds and the next list of windows is answered from it without a
  // round trip. Any error of an unchecked request (a window gone before it was watched) counts
  // as a change too.
  bool treeChanged = true;
  bool treeKnown = false;
  std::vector<WindowId> knownTops;

  ~Impl() {
    if (c != nullptr) {
      DropShm();
      xcb_disconnect(c);
    }
  }

  // Errors of unchecked requests would pile up in the event queue; the only events this
  // connection asks for are damage reports, which are noted here.
  void DrainEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      switch (e->response_type & 0x7f) {
        case 0:  // an error
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:  // the stacking order, which the lists follow
        case XCB_CIRCULATE_NOTIFY:
          treeChanged = true;
          break;
        case XCB_PROPERTY_NOTIFY: {
          const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
          if (notify->atom == wmState || notify->atom == XCB_ATOM_WM_CLASS) treeChanged = true;
          break;
        }
        default:
          break;
      }
      if (damageUsable && (e->response_type & 0x7f) == damageEventBase + XCB_DAMAGE_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
        for (auto& [window, w] : watched) {
          if (w.damage != notify->damage) continue;
          w.changed = true;
          // Empties the damage so that the next drawing reports again.
          xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
          xcb_flush(c);
        }
      }
      std::free(e);
    }
  }

  void DropShm() {
    if (shmData == nullptr) return;
    xcb_shm_detach(c, shmSeg);
    xcb_flush(c);
    shmdt(shmData);
    shmData = nullptr;
    shmSize = 0;
  }

  // A segment of at least `bytes` attached on both sides; false (and SHM given up for good)
  // when the server cannot attach it.
  bool EnsureShm(std::size_t bytes) {
    if (!shmUsable) return false;
    if (shmData != nullptr && shmSize >= bytes) return true;
    DropShm();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
      shmUsable = false;
      return false;
    }
    void* data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      shmUsable = false;
      return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    // Writable by the server: it puts the images there.
    const bool attached =
        Check(c, xcb_shm_attach_checked(c, seg, static_cast<std::uint32_t>(id), 0));
    // Marked for removal now: it goes when both sides have detached, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(data);
      shmUsable = false;
      return false;
    }
    shmSeg = seg;
    shmId = id;
    shmData = static_cast<std::uint8_t*>(data);
    shmSize = bytes;
    return true;
  }

  // Converts `h` rows of server pixels into top-down BGR rows.
  bool Convert(const std::uint8_t* data, std::size_t length, std::uint8_t depth,
               xcb_visualid_t visual, std::int32_t width, std::int32_t height, PixelRows& out);

  xcb_atom_t Atom(const char* name) {
    auto reply = Get<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom_reply,
        xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // A property's raw value (at most maxBytes of it); false when absent or unreadable.
  bool Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                std::string& value, xcb_atom_t* actualType = nullptr,
                std::uint32_t maxBytes = 65536) {
    auto reply = Get<xcb_get_property_reply_t>(
        c, xcb_get_property_reply,
        xcb_get_property(c, 0, window, property, type, 0, maxBytes / 4));
    if (!ReplyValue(reply, type, value)) return false;
    if (actualType) *actualType = reply->type;
    return true;
  }

  xcb_window_t WindowProperty(xcb_window_t window, xcb_atom_t property) {
    std::string value;
    if (!Property(window, property, XCB_ATOM_WINDOW, value) || value.size() != 4) return 0;
    xcb_window_t w = 0;
    std::memcpy(&w, value.data(), 4);
    return w;
  }

  bool HasWmState(xcb_window_t window) {
    std::string value;
    return Property(window, wmState, XCB_ATOM_ANY, value, nullptr, 64);
  }

  bool WindowManagerRunning() { return WindowProperty(root, netSupportingWmCheck) != 0; }

  // Asks for the events that tell of a change to the window's children, WM_STATE or WM_CLASS.
  // Sent before the window is read, so that no change after the read goes unreported.
  void Watch(xcb_window_t window) {
    const std::uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
  }

  // Children in stacking order, bottom first. False when the window is gone.
  bool Tree(xcb_window_t window, std::vector<xcb_window_t>& children, xcb_window_t* parent) {
    auto reply = Get<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, window));
    if (!reply) return false;
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    children.assign(first, first + xcb_query_tree_children_length(reply.get()));
    if (parent) *parent = reply->parent;
    return true;
  }

#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 at -O2 and above loses track of the clients' buffer through the inlined loops below
  // and warns that it is freed at an offset from where it was allocated (-Wfree-nonheap-object;
  // one of the false reports gathered under GCC bug 99098). It is not: one vector, returned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
  // The client inside each of the root's children, topmost first: the first window carrying
  // WM_STATE, searched level by level (four levels deep) in every frame at once so that a pass costs a few round trips rather than a
  // few per window (the monitor looks for the game's dialog on every poll).
  std::vector<WindowId> TopLevels(bool& complete) {
    std::vector<xcb_window_t> frames;
    Watch(root);
    complete = Tree(root, frames, nullptr);
    if (!complete) return {};
    std::reverse(frames.begin(), frames.end());
    // The clients found, returned as they are (a frame without one stands for itself).
    std::vector<WindowId> client(frames.size(), 0);
    std::vector<std::vector<xcb_window_t>> level(frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) level[f] = {frames[f]};
    for (int depth = 0; depth < 4; ++depth) {
      std::vector<std::vector<xcb_get_property_cookie_t>> states(frames.size());
      for (std::size_t f = 0; f < frames.size(); ++f) {
        for (xcb_window_t w : level[f]) {
          Watch(w);
          states[f].push_back(xcb_get_property(c, 0, w, wmState, XCB_ATOM_ANY, 0, 0));
        }
      }
      bool searching = false;
      for (std::size_t f = 0; f < frames.size(); ++f) {
        for (std::size_t i = 0; i < states[f].size(); ++i) {
          auto reply = Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, states[f][i]);
          if (client[f] == 0 && reply && reply->type != XCB_ATOM_NONE) client[f] = level[f][i];
        }
        if (client[f] != 0) level[f].clear();
        searching = searching || !level[f].empty();
      }
      if (!searching || depth == 3) break;
      std::vector<std::vector<xcb_query_tree_cookie_t>> trees(frames.size());
      for (std::size_t f = 0; f < frames.size(); ++f) {
        for (xcb_window_t w : level[f]) trees[f].push_back(xcb_query_tree(c, w));
      }
      for (std::size_t f = 0; f < frames.size(); ++f) {
        std::vector<xcb_window_t> next;
        for (const xcb_query_tree_cookie_t& cookie : trees[f]) {
          auto reply = Get<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookie);
          if (!reply) continue;
          const xcb_window_t* first = xcb_query_tree_children(reply.get());
          next.insert(next.end(), first, first + xcb_query_tree_children_length(reply.get()));
        }
        level[f] = std::move(next);
      }
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
      if (client[f] == 0) client[f] = frames[f];
    }
    return client;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  std::vector<WindowId> TopLevels() {
    bool complete = false;
    return TopLevels(complete);
  }

  // The window manager's own list of the windows it manages, topmost first, together with the
  // WM_CLASS request of each, all in two round trips. False when no live EWMH window manager
  // keeps such a list: none runs, or one that has gone left its root properties behind (its
  // check window no longer names itself).
  bool ManagedClients(std::vector<xcb_window_t>& clients,
                      std::vector<xcb_get_property_cookie_t>& classes) {
    constexpr std::uint32_t kMaxWindows = 4096;
    const auto check = xcb_get_property(c, 0, root, netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto stacking =
        xcb_get_property(c, 0, root, netClientListStacking, XCB_ATOM_WINDOW, 0, kMaxWindows);
    const auto list = xcb_get_property(c, 0, root, netClientList, XCB_ATOM_WINDOW, 0, kMaxWindows);
    const auto windowOf = [](const Reply<xcb_get_property_reply_t>& reply) -> xcb_window_t {
      if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
          xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
      }
      xcb_window_t w = 0;
      std::memcpy(&w, xcb_get_property_value(reply.get()), 4);
      return w;
    };
    const xcb_window_t wm =
        windowOf(Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, check));
    auto stackingReply = Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, stacking);
    auto listReply = Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, list);
    if (wm == 0) return false;
    // The stacking list runs bottom to top; the plain list in the order of mapping.
    const bool byStacking =
        stackingReply && stackingReply->type == XCB_ATOM_WINDOW && stackingReply->format == 32;
    const auto& reply = byStacking ? stackingReply : listReply;
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return false;
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    clients.assign(first, first + xcb_get_property_value_length(reply.get()) / 4);
    if (byStacking) std::reverse(clients.begin(), clients.end());

    const auto wmCheck = xcb_get_property(c, 0, wm, netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1);
    classes.clear();
    for (xcb_window_t w : clients) {
      classes.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    }
    if (windowOf(Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, wmCheck)) == wm) {
      return true;
    }
    for (const auto& cookie : classes) xcb_discard_reply(c, cookie.sequence);
    classes.clear();
    clients.clear();
    return false;
  }

  // True for an application's top-level window: it carries WM_STATE, or its parent is the root.
  bool IsTopLevel(xcb_window_t window, xcb_window_t parent) {
    return parent == root || HasWmState(window);
  }

  // The top-level window that contains `window` (itself if it is one); 0 when it is gone.
  xcb_window_t TopLevelOf(xcb_window_t window) {
    for (int guard = 0; guard < 64 && window != 0 && window != root; ++guard) {
      std::vector<xcb_window_t> children;
      xcb_window_t parent = 0;
      if (!Tree(window, children, &parent)) return 0;
      if (IsTopLevel(window, parent)) return window;
      window = parent;
    }
    return 0;
  }

  // The root's child that holds `window` (its frame under a window manager).
  xcb_window_t RootChildOf(xcb_window_t window) {
    for (int guard = 0; guard < 64 && window != 0 && window != root; ++guard) {
      std::vector<xcb_window_t> children;
      xcb_window_t parent = 0;
      if (!Tree(window, children, &parent)) return 0;
      if (parent == root) return window;
      window = parent;
    }
    return 0;
  }

  // A search of the desktop asks for every top-level window's descendants and then for the
  // class of each of them, one by one. TopLevelWindows answers all of that ahead, in one
  // round trip per level of the window tree and one for all the classes, and the answers
  // are handed out as they are asked for, each once, for a short while.
  struct Prefetched {
    std::chrono::steady_clock::time_point until;
    std::map<xcb_window_t, std::vector<WindowId>> descendants;
    std::map<xcb_window_t, std::optional<std::string>> classes;  // nullopt: unreadable
  };
  Prefetched prefetched;
  Prefetched known;  // as the last complete walk read them, while treeKnown
  static constexpr auto kPrefetchLife = std::chrono::seconds(1);
  static constexpr std::size_t kMaxPrefetched = 8192;  // windows; a larger desktop asks live

  // False when the desktop is too large or too deep to be read ahead (or a window went away
  // meanwhile): what was not read ahead is then asked live.
  bool Prefetch(const std::vector<WindowId>& tops) {
    prefetched = {};
    bool complete = true;
    std::map<xcb_window_t, std::vector<xcb_window_t>> children;  // bottom first
    std::vector<xcb_window_t> level(tops.begin(), tops.end());
    std::size_t total = level.size();
    for (int depth = 0; depth <= 64 && !level.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> cookies;
      for (xcb_window_t w : level) {
        Watch(w);
        cookies.push_back(xcb_query_tree(c, w));
      }
      std::vector<xcb_window_t> next;
      for (std::size_t i = 0; i < level.size(); ++i) {
        auto reply = Get<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, cookies[i]);
        if (!reply) {  // gone: its descendants are asked live, and found empty
          complete = false;
          continue;
        }
        const xcb_window_t* first = xcb_query_tree_children(reply.get());
        auto& list = children[level[i]];
        list.assign(first, first + xcb_query_tree_children_length(reply.get()));
        next.insert(next.end(), list.begin(), list.end());
      }
      total += next.size();
      if (total > kMaxPrefetched) return false;
      level = std::move(next);
    }
    if (!level.empty()) return false;  // deeper than a search goes: leave it to the live path

    std::vector<xcb_window_t> all;
    for (WindowId top : tops) {
      if (children.find(top) == children.end()) continue;
      std::vector<WindowId>& out = prefetched.descendants[top];
      // Depth first, topmost child first, as AddDescendants lists them.
      const std::function<void(xcb_window_t)> walk = [&](xcb_window_t w) {
        const auto& list = children[w];
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
          out.push_back(*it);
          walk(*it);
        }
      };
      walk(top);
      all.insert(all.end(), out.begin(), out.end());
    }
    std::vector<xcb_get_property_cookie_t> classCookies;
    for (xcb_window_t w : all) {
      classCookies.push_back(
          xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kClassBytes / 4));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      std::string value, cls;
      const bool ok =
          ReplyValue(Get<xcb_get_property_reply_t>(c, xcb_get_property_reply, classCookies[i]),
                     XCB_ATOM_STRING, value) &&
          ClassFromWmClass(value, cls);
      prefetched.classes[all[i]] = ok ? std::optional<std::string>(cls) : std::nullopt;
    }
    prefetched.until = std::chrono::steady_clock::now() + kPrefetchLife;
    return complete;
  }

  // Takes a prefetched answer for window out of map; false when there is none (any more).
  template <typename T>
  bool TakePrefetched(std::map<xcb_window_t, T>& map, xcb_window_t window, T& out) {
    if (map.empty()) return false;
    if (std::chrono::steady_clock::now() > prefetched.until) {
      prefetched = {};
      return false;
    }
    const auto it = map.find(window);
    if (it == map.end()) return false;
    out = std::move(it->second);
    map.erase(it);
    return true;
  }

  void AddDescendants(xcb_window_t window, std::vector<WindowId>& out, int depth) {
    std::vector<xcb_window_t> children;
    if (depth > 64 || !Tree(window, children, nullptr)) return;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      out.push_back(*it);
      AddDescendants(*it, out, depth + 1);
    }
  }

  bool Geometry(xcb_window_t window, std::int32_t& width, std::int32_t& height) {
    auto reply = Get<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply,
                                               xcb_get_geometry(c, window));
    if (!reply) return false;
    width = reply->width;
    height = reply->height;
    return true;
  }

  bool Format(std::uint8_t depth, xcb_visualid_t visual, PixelFormat& out) {
    auto f = formats.find(depth);
    auto v = visuals.find(visual != 0 ? visual : rootVisual);
    if (f == formats.end() || v == visuals.end()) return false;
    out.bitsPerPixel = f->second.first;
    out.scanlinePad = f->second.second;
    out.red = v->second.red_mask;
    out.green = v->second.green_mask;
    out.blue = v->second.blue_mask;
    return (out.bitsPerPixel == 16 || out.bitsPerPixel == 24 || out.bitsPerPixel == 32) &&
           out.red != 0 && out.green != 0 && out.blue != 0;
  }

  // Sends one synthetic event and waits (briefly, bounded) until the server has applied it to
  // the pointer. A window manager's passive button grab freezes the pointer until it replays
  // the press; without the wait, a move sent right after a release could be applied first and
  // the release would land where the pointer went back to.
  void SendFake(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
    Check(c, xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME, root, x, y, 0));
    DrainEvents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (xcb_connection_has_error(c) == 0) {
      auto pointer = Get<xcb_query_pointer_reply_t>(c, xcb_query_pointer_reply,
                                                    xcb_query_pointer(c, root));
      if (!pointer) return;
      const bool pressed = (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
      const bool applied = type == XCB_MOTION_NOTIFY
                               ? pointer->root_x == x && pointer->root_y == y
                               : pressed == (type == XCB_BUTTON_PRESS);
      if (applied || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

X11Desktop::X11Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Desktop::~X11Desktop() = default;

std::unique_ptr<X11Desktop> X11Desktop::Create(const std::string& display, std::string& error) {
  const char* name = display.empty() ? nullptr : display.c_str();
  if (name == nullptr && std::getenv("DISPLAY") == nullptr) {
    error = "no X display: DISPLAY is not set";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->c = xcb_connect(name, &screenNumber);
  if (xcb_connection_has_error(impl->c) != 0) {
    error = "cannot connect to the X display " +
            std::string(name ? name : std::getenv("DISPLAY"));
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(impl->c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    error = "the X display has no screen " + std::to_string(screenNumber);
    return nullptr;
  }
  const xcb_screen_t* screen = screens.data;
  impl->root = screen->root;
  impl->screenWidth = screen->width_in_pixels;
  impl->screenHeight = screen->height_in_pixels;
  impl->rootVisual = screen->root_visual;
  impl->lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    impl->formats[f.data->depth] = {f.data->bits_per_pixel, f.data->scanline_pad};
  }
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      impl->visuals[v.data->visual_id] = *v.data;
    }
  }

  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(impl->c, &xcb_test_id);
  if (xtest == nullptr || !xtest->present) {
    error = "the X server has no XTEST extension, which synthetic input needs";
    return nullptr;
  }

  if (const xcb_query_extension_reply_t* shm = xcb_get_extension_data(impl->c, &xcb_shm_id);
      shm != nullptr && shm->present) {
    auto version = Get<xcb_shm_query_version_reply_t>(impl->c, xcb_shm_query_version_reply,
                                                       xcb_shm_query_version(impl->c));
    impl->shmUsable = version != nullptr && std::getenv("QUILLON_NO_SHM") == nullptr;
  }
  if (const xcb_query_extension_reply_t* damage = xcb_get_extension_data(impl->c, &xcb_damage_id);
      damage != nullptr && damage->present) {
    // DAMAGE's requests take XFIXES regions, which the server serves only to clients that
    // have told it their XFIXES version.
    auto fixes = Get<xcb_xfixes_query_version_reply_t>(
        impl->c, xcb_xfixes_query_version_reply, xcb_xfixes_query_version(impl->c, 5, 0));
    auto version = Get<xcb_damage_query_version_reply_t>(
        impl->c, xcb_damage_query_version_reply, xcb_damage_query_version(impl->c, 1, 1));
    impl->damageUsable = fixes != nullptr && version != nullptr;
    impl->damageEventBase = damage->first_event;
  }

  impl->wmState = impl->Atom("WM_STATE");
  impl->netWmName = impl->Atom("_NET_WM_NAME");
  impl->utf8String = impl->Atom("UTF8_STRING");
  impl->netActiveWindow = impl->Atom("_NET_ACTIVE_WINDOW");
  impl->netSupportingWmCheck = impl->Atom("_NET_SUPPORTING_WM_CHECK");
  impl->netClientList = impl->Atom("_NET_CLIENT_LIST");
  impl->netClientListStacking = impl->Atom("_NET_CLIENT_LIST_STACKING");
  if (impl->wmState == XCB_ATOM_NONE || impl->netActiveWindow == XCB_ATOM_NONE ||
      xcb_connection_has_error(impl->c) != 0) {
    error = "the X server stopped answering";
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

std::unique_ptr<DesktopPort> CreateX11DesktopPort(std::string& error) {
  return X11Desktop::Create("", error);
}

std::vector<WindowId> X11Desktop::TopLevelWindows() {
  std::scoped_lock lock(mutex_);
  Impl& impl = *impl_;
  impl.DrainEvents();
  if (impl.treeKnown && !impl.treeChanged) {
    // Nothing has changed since the last walk: its answers, read ahead as it read them.
    impl.prefetched = impl.known;
    impl.prefetched.until = std::chrono::steady_clock::now() + Impl::kPrefetchLife;
    return impl.knownTops;
  }
  impl.treeChanged = false;
  impl.treeKnown = false;
  bool complete = false;
  std::vector<WindowId> tops = impl.TopLevels(complete);
  complete = impl.Prefetch(tops) && complete;
  // A change reported while the walk went on may or may not be in what it read.
  impl.DrainEvents();
  if (complete && !impl.treeChanged && xcb_connection_has_error(impl.c) == 0) {
    impl.treeKnown = true;
    impl.knownTops = tops;
    impl.known = impl.prefetched;
  }
  return tops;
}

std::vector<WindowId> X11Desktop::Descendants(WindowId window) {
  std::scoped_lock lock(mutex_);
  std::vector<WindowId> out;
  if (window != 0 && !impl_->TakePrefetched(impl_->prefetched.descendants, window, out)) {
    impl_->AddDescendants(window, out, 0);
  }
  return out;
}

bool X11Desktop::ClassName(WindowId window, std::string& out) {
  std::scoped_lock lock(mutex_);
  if (window == 0) return false;
  std::optional<std::string> known;
  if (impl_->TakePrefetched(impl_->prefetched.classes, window, known)) {
    if (known) out = *known;
    return known.has_value();
  }
  std::string value;
  if (!impl_->Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value, nullptr, kClassBytes)) {
    return false;
  }
  return ClassFromWmClass(value, out);
}

std::string X11Desktop::Title(WindowId window) {
  std::scoped_lock lock(mutex_);
  if (window == 0) return {};
  std::string value;
  if (impl_->Property(window, impl_->netWmName, impl_->utf8String, value)) return value;
  xcb_atom_t type = XCB_ATOM_NONE;
  if (!impl_->Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, value, &type)) return {};
  if (type == impl_->utf8String) return value;
  if (type != XCB_ATOM_STRING) return {};
  // STRING is Latin-1.
  std::string utf8;
  for (unsigned char ch : value) {
    if (ch < 0x80) {
      utf8 += static_cast<char>(ch);
    } else {
      utf8 += static_cast<char>(0xC0 | (ch >> 6));
      utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return utf8;
}

WindowId X11Desktop::Parent(WindowId window) {
  std::scoped_lock lock(mutex_);
  std::vector<xcb_window_t> children;
  xcb_window_t parent = 0;
  if (window == 0 || !impl_->Tree(window, children, &parent)) return 0;
  if (impl_->IsTopLevel(window, parent)) return 0;
  return parent;
}

WindowId X11Desktop::FirstChild(WindowId window) {
  std::scoped_lock lock(mutex_);
  std::vector<xcb_window_t> children;
  if (window == 0 || !impl_->Tree(window, children, nullptr) || children.empty()) return 0;
  return children.back();  // topmost
}

bool X11Desktop::Exists(WindowId window) {
  std::scoped_lock lock(mutex_);
  if (window == 0) return false;
  auto reply = Get<xcb_get_window_attributes_reply_t>(
      impl_->c, xcb_get_window_attributes_reply, xcb_get_window_attributes(impl_->c, window));
  return reply != nullptr;
}

WindowId X11Desktop::FindTopLevel(const std::string& className, const std::string& title) {
  std::scoped_lock lock(mutex_);
  // Asked on every poll while the game is followed: the events that the window list watches
  // for are taken in here too, so that they never pile up unread.
  impl_->DrainEvents();
  // The monitor asks this on every poll. Under a window manager its client list answers in
  // two round trips; otherwise every top-level window is found by walking the tree, and all
  // their class names are read in one more round trip.
  std::vector<xcb_window_t> tops;
  std::vector<xcb_get_property_cookie_t> cookies;
  const bool managed = impl_->ManagedClients(tops, cookies);
  if (!managed) {
    for (WindowId w : impl_->TopLevels()) {
      tops.push_back(w);
      cookies.push_back(
          xcb_get_property(impl_->c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    }
  }
  // Titles only for the windows whose class matches.
  std::vector<WindowId> candidates;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    std::string value;
    std::string cls;
    if (ReplyValue(Get<xcb_get_property_reply_t>(impl_->c, xcb_get_property_reply, cookies[i]),
                   XCB_ATOM_STRING, value) &&
        ClassFromWmClass(value, cls) && cls == className) {
      candidates.push_back(tops[i]);
    }
  }
  std::vector<WindowId> matches;
  for (WindowId w : candidates) {
    if (Title(w) == title) matches.push_back(w);
  }
  if (matches.size() < 2 || !managed) return matches.empty() ? 0 : matches.front();
  // A window manager's stacking list may lag behind raises: of several matches, the one on
  // top is found in the window tree itself.
  for (WindowId w : impl_->TopLevels()) {
    if (std::find(matches.begin(), matches.end(), w) != matches.end()) return w;
  }
  return matches.front();
}

WindowId X11Desktop::ForegroundWindow() {
  std::scoped_lock lock(mutex_);
  const xcb_window_t active = impl_->WindowProperty(impl_->root, impl_->netActiveWindow);
  if (active != 0) return active;
  auto focus = Get<xcb_get_input_focus_reply_t>(impl_->c, xcb_get_input_focus_reply,
                                                xcb_get_input_focus(impl_->c));
  if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
      focus->focus == impl_->root) {
    return 0;
  }
  return impl_->TopLevelOf(focus->focus);
}

void X11Desktop::BringToFront(WindowId window) {
  std::scoped_lock lock(mutex_);
  xcb_connection_t* c = impl_->c;
  const xcb_window_t top = impl_->TopLevelOf(window);
  if (top == 0) return;
  const xcb_window_t frame = impl_->RootChildOf(top);
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  if (frame != 0) {
    Check(c, xcb_configure_window_checked(c, frame, XCB_CONFIG_WINDOW_STACK_MODE, above));
  }
  if (!impl_->WindowManagerRunning()) {
    Check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, top, XCB_CURRENT_TIME));
    impl_->DrainEvents();
    return;
  }
  // EWMH activation request; source 2 says it comes from a pager-like tool acting for the
  // user, which window managers honour without focus-stealing checks.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = top;
  message.type = impl_->netActiveWindow;
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = impl_->WindowProperty(impl_->root, impl_->netActiveWindow);
  Check(c, xcb_send_event_checked(
               c, 0, impl_->root,
               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
               reinterpret_cast<const char*>(&message)));
  impl_->DrainEvents();
  // The window manager acts on its own time; give it a short while so that the caller's next
  // look at the foreground window sees the outcome.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  while (impl_->WindowProperty(impl_->root, impl_->netActiveWindow) != top &&
         std::chrono::steady_clock::now() < deadline && xcb_connection_has_error(c) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool X11Desktop::ClientRect(WindowId window, PortRect& out) {
  std::scoped_lock lock(mutex_);
  std::int32_t w = 0;
  std::int32_t h = 0;
  if (window == 0 || !impl_->Geometry(window, w, h)) return false;
  out = PortRect{0, 0, w, h};
  return true;
}

bool X11Desktop::Capture(WindowId window, const PortRect& rect, PixelRows& out) {
  std::scoped_lock lock(mutex_);
  xcb_connection_t* c = impl_->c;
  if (window == 0 || rect.left < 0 || rect.top < 0 || rect.width() <= 0 || rect.height() <= 0 ||
      rect.right > 32767 || rect.bottom > 32767) {
    return false;
  }
  auto image = Get<xcb_get_image_reply_t>(
      c, xcb_get_image_reply,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(rect.left),
                    static_cast<std::int16_t>(rect.top), static_cast<std::uint16_t>(rect.width()),
                    static_cast<std::uint16_t>(rect.height()), ~0u));
  if (!image) return false;  // gone, unmapped, or the rectangle leaves the window
  return impl_->Convert(xcb_get_image_data(image.get()),
                        static_cast<std::size_t>(xcb_get_image_data_length(image.get())),
                        image->depth, image->visual, rect.width(), rect.height(), out);
}

bool X11Desktop::Impl::Convert(const std::uint8_t* data, std::size_t length, std::uint8_t depth,
                               xcb_visualid_t visual, std::int32_t width, std::int32_t height,
                               PixelRows& out) {
  PixelFormat format;
  if (!Format(depth, visual, format)) return false;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t bytesPerPixel = static_cast<std::size_t>(format.bitsPerPixel) / 8;
  const std::size_t pad = static_cast<std::size_t>(format.scanlinePad);
  const std::size_t rowBits = w * static_cast<std::size_t>(format.bitsPerPixel);
  const std::size_t rowBytes = (rowBits + pad - 1) / pad * pad / 8;
  if (length < rowBytes * h) return false;

  out.width = width;
  out.height = height;
  out.bgr.resize(w * h * 3);
  std::uint8_t* dst = out.bgr.data();
  const bool fast = format.bitsPerPixel == 32 && lsbFirst && format.red == 0xFF0000 &&
                    format.green == 0xFF00 && format.blue == 0xFF;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = data + y * rowBytes;
    if (fast) {
      // The usual TrueColor layout: bytes B, G, R, unused.
      for (std::size_t x = 0; x < w; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
      continue;
    }
    for (std::size_t x = 0; x < w; ++x, src += bytesPerPixel, dst += 3) {
      std::uint32_t v = 0;
      for (std::size_t b = 0; b < bytesPerPixel; ++b) {
        const std::size_t shift = lsbFirst ? 8 * b : 8 * (bytesPerPixel - 1 - b);
        v |= static_cast<std::uint32_t>(src[b]) << shift;
      }
      dst[0] = Channel(v, format.blue);
      dst[1] = Channel(v, format.green);
      dst[2] = Channel(v, format.red);
    }
  }
  return true;
}

bool X11Desktop::CaptureOnScreen(WindowId window, PortRect& part, PixelRows& out) {
  std::scoped_lock lock(mutex_);
  xcb_connection_t* c = impl_->c;
  if (window == 0) return false;
  // Where the client area lies on the screen, and its size; GetImage on the window itself
  // fails for a window partly off the screen, so the visible part is read from the root.
  const auto geometryCookie = xcb_get_geometry(c, window);
  const auto whereCookie = xcb_translate_coordinates(c, window, impl_->root, 0, 0);
  auto geometry = Get<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometryCookie);
  auto where = Get<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply,
                                                      whereCookie);
  if (!geometry || !where) return false;
  const std::int32_t x = where->dst_x;
  const std::int32_t y = where->dst_y;
  PortRect clipped;
  clipped.left = std::max<std::int32_t>(0, -x);
  clipped.top = std::max<std::int32_t>(0, -y);
  clipped.right = std::min<std::int32_t>(geometry->width, impl_->screenWidth - x);
  clipped.bottom = std::min<std::int32_t>(geometry->height, impl_->screenHeight - y);
  if (clipped.width() <= 0 || clipped.height() <= 0) return false;
  const auto sx = static_cast<std::int16_t>(x + clipped.left);
  const auto sy = static_cast<std::int16_t>(y + clipped.top);
  const auto w = static_cast<std::uint16_t>(clipped.width());
  const auto h = static_cast<std::uint16_t>(clipped.height());
  // Four bytes a pixel is what every TrueColor screen of 24 or 32 bits uses.
  const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
  if (impl_->EnsureShm(bytes)) {
    auto image = Get<xcb_shm_get_image_reply_t>(
        c, xcb_shm_get_image_reply,
        xcb_shm_get_image(c, impl_->root, sx, sy, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          impl_->shmSeg, 0));
    if (image && image->size <= impl_->shmSize &&
        impl_->Convert(impl_->shmData, image->size, image->depth, image->visual, w, h, out)) {
      part = clipped;
      impl_->lastCaptureShared = true;
      return true;
    }
  }
  auto image = Get<xcb_get_image_reply_t>(
      c, xcb_get_image_reply,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, impl_->root, sx, sy, w, h, ~0u));
  if (!image) return false;
  if (!impl_->Convert(xcb_get_image_data(image.get()),
                      static_cast<std::size_t>(xcb_get_image_data_length(image.get())),
                      image->depth, image->visual, w, h, out)) {
    return false;
  }
  part = clipped;
  impl_->lastCaptureShared = false;
  return true;
}

bool X11Desktop::LastCaptureShared() {
  std::scoped_lock lock(mutex_);
  return impl_->lastCaptureShared;
}

bool X11Desktop::ContentChanged(WindowId window) {
  std::scoped_lock lock(mutex_);
  xcb_connection_t* c = impl_->c;
  if (window == 0 || !impl_->damageUsable) return true;
  impl_->DrainEvents();
  // Damage to a window does not take in drawing into its child windows: a window that has
  // any is taken as changed every time.
  std::vector<xcb_window_t> children;
  if (!impl_->Tree(window, children, nullptr) || !children.empty()) return true;
  auto it = impl_->watched.find(window);
  if (it != impl_->watched.end()) {
    const bool changed = it->second.changed;
    it->second.changed = false;
    return changed;
  }
  if (impl_->watched.size() >= Impl::kMaxWatched) {
    // Mostly windows long gone (their damage went with them); start afresh.
    for (const auto& [w, watched] : impl_->watched) xcb_damage_destroy(c, watched.damage);
    impl_->watched.clear();
    xcb_flush(c);
    impl_->DrainEvents();
  }
  const xcb_damage_damage_t damage = xcb_generate_id(c);
  if (Check(c, xcb_damage_create_checked(c, damage, window,
                                         XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY))) {
    impl_->watched[window] = Impl::Watched{damage, false};
    // A new damage object starts with the window's visible part damaged; that report is
    // the answer to this first question, not a change to come.
    impl_->DrainEvents();
    impl_->watched[window].changed = false;
  }
  return true;
}

bool X11Desktop::ClientToScreen(WindowId window, PortPoint& point) {
  std::scoped_lock lock(mutex_);
  if (window == 0) return false;
  auto reply = Get<xcb_translate_coordinates_reply_t>(
      impl_->c, xcb_translate_coordinates_reply,
      xcb_translate_coordinates(impl_->c, window, impl_->root,
                                static_cast<std::int16_t>(point.x),
                                static_cast<std::int16_t>(point.y)));
  if (!reply) return false;
  point.x = reply->dst_x;
  point.y = reply->dst_y;
  return true;
}

std::vector<std::optional<PortRect>> X11Desktop::ClientAreasOnScreen(
    const std::vector<WindowId>& windows) {
  std::scoped_lock lock(mutex_);
  xcb_connection_t* c = impl_->c;
  std::vector<xcb_get_geometry_cookie_t> sizes;
  std::vector<xcb_translate_coordinates_cookie_t> corners;
  for (const WindowId w : windows) {
    sizes.push_back(xcb_get_geometry(c, w));
    corners.push_back(xcb_translate_coordinates(c, w, impl_->root, 0, 0));
  }
  std::vector<std::optional<PortRect>> areas(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    auto size = Get<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, sizes[i]);
    auto corner =
        Get<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, corners[i]);
    if (windows[i] == 0 || !size || !corner) continue;
    areas[i] = PortRect{corner->dst_x, corner->dst_y, corner->dst_x + size->width,
                        corner->dst_y + size->height};
  }
  return areas;
}

void X11Desktop::ScreenSize(std::int32_t& width, std::int32_t& height) {
  width = impl_->screenWidth;
  height = impl_->screenHeight;
}

bool X11Desktop::CursorPos(PortPoint& out) {
  std::scoped_lock lock(mutex_);
  auto reply = Get<xcb_query_pointer_reply_t>(impl_->c, xcb_query_pointer_reply,
                                              xcb_query_pointer(impl_->c, impl_->root));
  if (!reply || !reply->same_screen) return false;
  out.x = reply->root_x;
  out.y = reply->root_y;
  return true;
}

void X11Desktop::MoveAbsolute(std::int32_t nx, std::int32_t ny) {
  std::scoped_lock lock(mutex_);
  const std::int32_t x = PixelFromNormalised(nx, impl_->screenWidth);
  const std::int32_t y = PixelFromNormalised(ny, impl_->screenHeight);
  impl_->SendFake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

void X11Desktop::LeftDown() {
  std::scoped_lock lock(mutex_);
  impl_->SendFake(XCB_BUTTON_PRESS, 1, 0, 0);
}

void X11Desktop::LeftUp() {
  std::scoped_lock lock(mutex_);
  impl_->SendFake(XCB_BUTTON_RELEASE, 1, 0, 0);
}

std::uint32_t X11Desktop::TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void X11Desktop::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool X11Desktop::ConnectionLost() {
  std::scoped_lock lock(mutex_);
  return xcb_connection_has_error(impl_->c) != 0;
}

}  // namespace quillon
