"""Helpers for Quillon's end-to-end runs: a private X desktop (Xvfb + fluxbox), the practice
table and the assistant as separate processes, screenshots searched for exact pictures,
clicks through XTest (xdotool), and the table's hand log.

Nothing here sleeps a fixed time and hopes: every wait polls for its condition with an upper
bound and fails with a clear message when the bound is reached.
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 1024


class E2EError(Exception):
    pass


def wait_for(what, predicate, timeout=30.0, interval=0.05):
    """Polls predicate() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise E2EError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Picture:
    """A 24-bit picture held as top-down RGB rows."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def crop(self, x, y, w, h):
        rows = [self.row(y + r)[x * 3:(x + w) * 3] for r in range(h)]
        return Picture(w, h, b"".join(rows))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    @staticmethod
    def from_ppm(data):
        # Binary PPM (P6), maxval 255, as ImageMagick writes it.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise E2EError("unexpected picture format %r" % fields[:1])
        w, h = int(fields[1]), int(fields[2])
        return Picture(w, h, data[pos:pos + w * h * 3])

    @staticmethod
    def from_bmp(path):
        # 24-bit uncompressed BMP, bottom-up or top-down.
        with open(path, "rb") as f:
            data = f.read()
        offset, = struct.unpack_from("<I", data, 10)
        width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
        if bits != 24 or compression != 0:
            raise E2EError("%s is not a 24-bit uncompressed BMP" % path)
        stride = (width * 3 + 3) & ~3
        rows = []
        for r in range(abs(height)):
            src = abs(height) - 1 - r if height > 0 else r
            start = offset + src * stride
            bgr = data[start:start + width * 3]
            rgb = bytearray(len(bgr))
            rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
            rows.append(bytes(rgb))
        return Picture(width, abs(height), b"".join(rows))

    def find(self, needle, limit=1):
        """Top-left corners where needle appears exactly, at most `limit` of them."""
        found = []
        first = needle.row(0)
        stride = self.width * 3
        for y in range(self.height - needle.height + 1):
            row = self.rgb[y * stride:(y + 1) * stride]
            start = 0
            while True:
                i = row.find(first, start)
                if i < 0:
                    break
                start = i + 1
                if i % 3:
                    continue
                x = i // 3
                if x + needle.width > self.width:
                    break
                if all(self.row(y + r)[x * 3:(x + needle.width) * 3] == needle.row(r)
                       for r in range(1, needle.height)):
                    found.append((x, y))
                    if len(found) >= limit:
                        return found
        return found


class Desktop:
    """Xvfb + fluxbox on a display number that Xvfb picks itself."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.procs = []
        self.env = dict(os.environ)
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (SCREEN_W, SCREEN_H), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            deadline = time.monotonic() + 30
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise E2EError("Xvfb ended before it named its display")
                number += chunk
                if time.monotonic() > deadline:
                    raise E2EError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        home = os.path.join(self.workdir, "home")
        # fluxbox writes its configuration under $HOME. Without one of ours it runs its
        # wallpaper setter at start, which on a bare machine puts an error box on the desktop.
        fluxdir = os.path.join(home, ".fluxbox")
        os.makedirs(fluxdir, exist_ok=True)
        with open(os.path.join(fluxdir, "init"), "w") as f:
            f.write("session.configVersion: 13\n"
                    "session.styleOverlay: %s/overlay\n"
                    "session.screen0.rootCommand:\n"
                    "session.screen0.workspaces: 1\n"
                    "session.screen0.toolbar.tools: iconbar, systemtray\n" % fluxdir)
        with open(os.path.join(fluxdir, "overlay"), "w") as f:
            f.write("background: none\n")
        self.env["HOME"] = home
        self.env.pop("XAUTHORITY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        wm = subprocess.Popen(["fluxbox"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        wait_for("the window manager", self._wm_ready, timeout=30)
        return self

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise E2EError("%s failed: %s" % (" ".join(argv), r.stderr.strip()))
        return r.stdout

    def spawn(self, argv, log_name):
        with open(os.path.join(self.workdir, log_name), "ab") as log:
            p = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        self.procs.append(p)
        return p

    def screenshot(self, path=None):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True).stdout
        if path:
            subprocess.run(["convert", "ppm:-", path], input=data, check=True)
        return Picture.from_ppm(data)

    def windows(self, name=None, cls=None):
        argv = ["xdotool", "search", "--onlyvisible"]
        if cls:
            argv += ["--class", cls]
        else:
            argv += ["--name", name]
        out = self.run(argv, check=False)
        return [int(w) for w in out.split()]

    def window_info(self, window, children=False):
        out = self.run(["xwininfo"] + (["-children"] if children else []) + ["-id", str(window)])
        info = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(":")
            if sep:
                info[key.strip()] = value.strip()
        return info

    def window_geometry(self, window):
        """Absolute position and size of a window's own area on the screen."""
        info = self.window_info(window)
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def parent_window(self, window):
        # "Parent window id: 0x400005 (the root window) ..." or "... 0x400005 "title""
        parent = self.window_info(window, children=True).get("Parent window id", "")
        if "(the root window)" in parent or not parent:
            return None
        return int(parent.split()[0], 16)

    def move_window(self, window, x, y):
        self.run(["xdotool", "windowmove", str(window), str(x), str(y)])

    def click(self, x, y):
        # XTest motion and button events, as a person's mouse would send them.
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y)])

    def start_mouse_motion(self, seconds, interval=0.05, x=800, y=700):
        """Moves the pointer by XTest every `interval` seconds for `seconds`, from one xdotool
        process so that the pace does not depend on this script. Returns the process."""
        argv = ["xdotool"]
        for step in range(int(seconds / interval)):
            argv += ["mousemove", str(x + 2 * step), str(y + (step % 2) * 3),
                     "sleep", str(interval)]
        return subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"])
        vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"])


def read_hand_log(path):
    hands = []
    if not os.path.exists(path):
        return hands
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                hands.append(json.loads(line))
    return hands


def hold_advice(hold_tool, dealt_hands):
    """Runs quillon-hold --batch over the dealt hands; returns the five-character masks."""
    text = "".join(" ".join(cards) + "\n" for cards in dealt_hands)
    r = subprocess.run([hold_tool, "--batch"], input=text, capture_output=True, text=True)
    if r.returncode != 0:
        raise E2EError("quillon-hold failed: %s" % r.stderr.strip())
    return [line.split()[1] for line in r.stdout.splitlines()]


class Workdir:
    def __init__(self, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def cleanup(self, keep=False):
        if not keep:
            shutil.rmtree(self.path, ignore_errors=True)


def kill_tree(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
