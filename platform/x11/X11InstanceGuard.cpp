#include "platform/x11/X11InstanceGuard.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quillon {

namespace {

xcb_atom_t InternAtom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (reply == nullptr) return XCB_WINDOW_NONE;
  const xcb_window_t owner = reply->owner;
  std::free(reply);
  return owner;
}

// The window id the owner published, 0 when there is none (or the owner just went away).
WindowId PublishedWindow(xcb_connection_t* c, xcb_window_t owner, xcb_atom_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, owner, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (reply == nullptr) return 0;
  WindowId window = 0;
  if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
      xcb_get_property_value_length(reply) == 4) {
    std::uint32_t id = 0;
    std::memcpy(&id, xcb_get_property_value(reply), sizeof id);
    window = id;
  }
  std::free(reply);
  return window;
}

// The holder's program name, empty when it has not set one (or just went away).
std::string HolderName(xcb_connection_t* c, xcb_window_t owner, xcb_atom_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, owner, property, XCB_ATOM_STRING, 0, 16), nullptr);
  if (reply == nullptr) return {};
  std::string name;
  if (reply->type == XCB_ATOM_STRING && reply->format == 8) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return name;
}

}  // namespace

X11InstanceGuard::~X11InstanceGuard() {
  if (c_ != nullptr) xcb_disconnect(c_);  // gives the selection up
}

std::unique_ptr<X11InstanceGuard> X11InstanceGuard::Claim(const std::string& display,
                                                          const std::string& program,
                                                          Outcome& outcome, Holder& holder,
                                                          std::string& error) {
  outcome = Outcome::kFailed;
  holder = Holder{};
  std::unique_ptr<X11InstanceGuard> guard(new X11InstanceGuard);
  int screenNumber = 0;
  guard->c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  xcb_connection_t* c = guard->c_;
  if (xcb_connection_has_error(c) != 0) {
    error = "cannot connect to the X display";
    return nullptr;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    error = "the X display has no such screen";
    return nullptr;
  }
  // The selection carries the user, so that two users sharing a display each get their own.
  // Every player takes the same one, whichever program it is.
  const std::string base = "_QUILLON_INSTANCE";
  const xcb_atom_t selection = InternAtom(c, base + "_U" + std::to_string(getuid()));
  guard->windowAtom_ = InternAtom(c, base + "_WINDOW");
  const xcb_atom_t holderAtom = InternAtom(c, base + "_HOLDER");
  if (selection == XCB_ATOM_NONE || guard->windowAtom_ == XCB_ATOM_NONE ||
      holderAtom == XCB_ATOM_NONE) {
    error = "the X server did not answer";
    return nullptr;
  }

  guard->owner_ = xcb_generate_id(c);
  const std::uint32_t overrideRedirect = 1;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, guard->owner_, screens.data->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    &overrideRedirect);
  // The name goes on before the selection is taken, so whoever sees the selection sees it.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, guard->owner_, holderAtom, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(program.size()), program.data());
  // Look and take under a server grab, so two programs started together cannot both win.
  xcb_grab_server(c);
  const xcb_window_t owner = SelectionOwner(c, selection);
  if (owner == XCB_WINDOW_NONE) {
    xcb_set_selection_owner(c, guard->owner_, selection, XCB_CURRENT_TIME);
  } else {
    holder.program = HolderName(c, owner, holderAtom);
    holder.window = PublishedWindow(c, owner, guard->windowAtom_);
  }
  xcb_ungrab_server(c);
  const bool ours = owner == XCB_WINDOW_NONE && SelectionOwner(c, selection) == guard->owner_;
  if (xcb_connection_has_error(c) != 0) {
    error = "lost the connection to the X display";
    return nullptr;
  }
  if (!ours) {
    outcome = Outcome::kAlreadyRunning;
    return nullptr;
  }
  outcome = Outcome::kFirst;
  return guard;
}

void X11InstanceGuard::PublishWindow(WindowId window) {
  const auto id = static_cast<std::uint32_t>(window);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, owner_, windowAtom_, XCB_ATOM_WINDOW, 32, 1, &id);
  xcb_flush(c_);
}

std::unique_ptr<PlayerGuard> ClaimPlayerGuard(const std::string& display,
                                              const std::string& program,
                                              PlayerGuard::Outcome& outcome,
                                              PlayerGuard::Holder& holder, std::string& error) {
  return X11InstanceGuard::Claim(display, program, outcome, holder, error);
}

}  // namespace quillon
