#!/usr/bin/python3
"""A desktop portal for tests: it owns org.freedesktop.portal.Desktop on the session bus and
speaks the portal's RemoteDesktop and ScreenCast interfaces (sessions, requests answered by
a Response signal, the PipeWire connection handed over as a file descriptor), carrying each
session out through mutter's own interfaces on the same bus. Where a real portal would ask
the user, this one grants, or refuses with --refuse.

    /usr/bin/python3 portal_service.py [--refuse] [--log FILE]

Runs until SIGTERM. Each call it takes is written to the log, one line each.
"""

import argparse
import os
import signal
import socket
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
SCREEN_CAST = "org.freedesktop.portal.ScreenCast"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"

MUTTER_RD = "org.gnome.Mutter.RemoteDesktop"
MUTTER_SC = "org.gnome.Mutter.ScreenCast"

MONITOR = 1
POINTER = 2
GRANTED, REFUSED, ENDED = 0, 1, 2

LOG = sys.stderr


def log(text):
    print(text, file=LOG, flush=True)


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


class PortalError(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.InvalidArgument"


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.closed = False

    @dbus.service.method(REQUEST)
    def Close(self):
        self.closed = True
        self.remove_from_connection()

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    def answer(self, response, results=None):
        """The answer, sent after the call that made the request has returned."""
        def send():
            if not self.closed:
                self.Response(dbus.UInt32(response), dbus.Dictionary(results or {},
                                                                     signature="sv"))
                self.remove_from_connection()
            return False
        GLib.idle_add(send)


class Session(dbus.service.Object):
    def __init__(self, bus, path, owner):
        super().__init__(bus, path)
        self.path = path
        self.owner = owner
        self.devices = 0
        self.sources = 0
        self.mutter_rd = None
        self.mutter_stream = None
        self.node = None
        self.started = False

    @dbus.service.method(SESSION)
    def Close(self):
        log("Close %s" % self.path)
        self.end()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    def end(self):
        if self.mutter_rd is not None:
            try:
                self.mutter_rd.Stop(dbus_interface=MUTTER_RD + ".Session")
            except dbus.DBusException:
                pass
            self.mutter_rd = None
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, refuse):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.refuse = refuse
        self.sessions = {}

    # --- helpers ---
    def request(self, sender, options):
        token = str(options.get("handle_token", "t%d" % id(options)))
        return Request(self.bus, "%s/request/%s/%s" % (PORTAL_PATH, sender_part(sender), token))

    def session(self, handle, sender):
        session = self.sessions.get(str(handle))
        if session is None or session.owner != sender:
            raise PortalError("no such session")
        return session

    # --- RemoteDesktop ---
    @dbus.service.method(REMOTE_DESKTOP, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        request = self.request(sender, options)
        path = "%s/session/%s/%s" % (PORTAL_PATH, sender_part(sender),
                                     options.get("session_handle_token", "s"))
        self.sessions[path] = Session(self.bus, path, sender)
        log("CreateSession %s" % path)
        request.answer(GRANTED, {"session_handle": dbus.String(path)})
        return request.__dbus_object_path__

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SelectDevices(self, handle, options, sender=None):
        session = self.session(handle, sender)
        session.devices = int(options.get("types", 7))
        log("SelectDevices %d" % session.devices)
        request = self.request(sender, options)
        request.answer(GRANTED)
        return request.__dbus_object_path__

    @dbus.service.method(REMOTE_DESKTOP, in_signature="osa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Start(self, handle, parent_window, options, sender=None):
        session = self.session(handle, sender)
        request = self.request(sender, options)
        if self.refuse:
            log("Start refused")
            request.answer(REFUSED)
            return request.__dbus_object_path__
        # What a real portal does once the user has granted: the compositor's session.
        rd = self.bus.get_object(MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop")
        rd_path = rd.CreateSession(dbus_interface=MUTTER_RD)
        session.mutter_rd = self.bus.get_object(MUTTER_RD, rd_path)
        session_id = session.mutter_rd.Get(MUTTER_RD + ".Session", "SessionId",
                                           dbus_interface="org.freedesktop.DBus.Properties")
        sc = self.bus.get_object(MUTTER_SC, "/org/gnome/Mutter/ScreenCast")
        sc_path = sc.CreateSession({"remote-desktop-session-id": session_id},
                                   dbus_interface=MUTTER_SC)
        sc_session = self.bus.get_object(MUTTER_SC, sc_path)
        stream_path = sc_session.RecordMonitor("", {"cursor-mode": dbus.UInt32(0)},
                                               dbus_interface=MUTTER_SC + ".Session")
        session.mutter_stream = str(stream_path)

        def added(node):
            session.node = int(node)
            session.started = True
            log("Start granted, node %d" % session.node)
            request.answer(GRANTED, {
                "devices": dbus.UInt32(session.devices & POINTER),
                "streams": dbus.Array([dbus.Struct((dbus.UInt32(session.node), dbus.Dictionary(
                    {"source_type": dbus.UInt32(MONITOR)}, signature="sv")))],
                    signature="(ua{sv})"),
            })

        self.bus.add_signal_receiver(added, "PipeWireStreamAdded", MUTTER_SC + ".Stream",
                                     MUTTER_SC, stream_path)
        session.mutter_rd.Start(dbus_interface=MUTTER_RD + ".Session")
        return request.__dbus_object_path__

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}udd", sender_keyword="sender")
    def NotifyPointerMotionAbsolute(self, handle, options, stream, x, y, sender=None):
        session = self.session(handle, sender)
        if not session.started or int(stream) != session.node:
            raise PortalError("no such stream")
        session.mutter_rd.NotifyPointerMotionAbsolute(session.mutter_stream, x, y,
                                                      dbus_interface=MUTTER_RD + ".Session")

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}iu", sender_keyword="sender")
    def NotifyPointerButton(self, handle, options, button, state, sender=None):
        session = self.session(handle, sender)
        if not session.started or not (session.devices & POINTER):
            raise PortalError("the pointer was not granted")
        session.mutter_rd.NotifyPointerButton(button, bool(state),
                                              dbus_interface=MUTTER_RD + ".Session")

    # --- ScreenCast ---
    @dbus.service.method(SCREEN_CAST, in_signature="oa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SelectSources(self, handle, options, sender=None):
        session = self.session(handle, sender)
        session.sources = int(options.get("types", MONITOR))
        log("SelectSources %d cursor %d" % (session.sources, int(options.get("cursor_mode", 0))))
        request = self.request(sender, options)
        request.answer(GRANTED if session.sources & MONITOR else ENDED)
        return request.__dbus_object_path__

    @dbus.service.method(SCREEN_CAST, in_signature="oa{sv}", out_signature="h",
                         sender_keyword="sender")
    def OpenPipeWireRemote(self, handle, options, sender=None):
        session = self.session(handle, sender)
        if not session.started:
            raise PortalError("the session has not started")
        remote = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        remote.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                    os.environ.get("PIPEWIRE_REMOTE", "pipewire-0")))
        log("OpenPipeWireRemote")
        fd = dbus.types.UnixFd(remote.fileno())  # a copy of its own
        remote.close()
        return fd


def main():
    global LOG
    parser = argparse.ArgumentParser()
    parser.add_argument("--refuse", action="store_true",
                        help="refuse access where a real portal would ask the user")
    parser.add_argument("--log")
    args = parser.parse_args()
    if args.log:
        LOG = open(args.log, "a")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, args.refuse)
    name = dbus.service.BusName(PORTAL, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    log("ready")
    loop.run()
    for session in list(portal.sessions.values()):
        try:
            session.end()
        except (LookupError, dbus.DBusException):
            pass
    del name


if __name__ == "__main__":
    main()
