"""The web practice table in a real Chromium, for the end-to-end tests and the demo.

The page server (sim/web/table-server.py) and Chromium run together in a network namespace
of their own that has nothing but loopback, so nothing they do can leave the machine. X is
still reached there through the server's socket file in /tmp/.X11-unix. Both are one process
group, stopped together.
"""

import json
import os
import signal
import time

from quillon_e2e import E2EError, Picture, read_hand_log, wait_for

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CHROMIUM = "/usr/lib/chromium/chromium"  # not /usr/bin's wrapper, which adds flags of its own
SERVER = os.path.join(ROOT, "sim", "web", "table-server.py")
PORT = 8000  # free in a namespace of our own
HEADING_BAND = (0x12, 0x35, 0x24)  # the colour of the band at the top of table.html (#site)

# As root Chromium needs --no-sandbox, and then --test-type, or an infobar about it pushes the
# page down. The rest keeps a test run quiet and exact: no first-run pages, nothing fetched
# in the background, one device pixel per CSS pixel, console messages on stderr.
CHROMIUM_FLAGS = [
    "--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check",
    "--disable-gpu", "--force-device-scale-factor=1", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions",
    "--password-store=basic", "--enable-logging=stderr", "--v=0",
]

def web_dir(build_dir):
    return os.path.join(build_dir, "sim", "web")


class BrowserTable:
    """The page server and Chromium showing the table, in a normal tab unless `app`."""

    def __init__(self, desktop, build_dir, workdir, name="browser"):
        self.desktop = desktop
        self.build_dir = build_dir
        self.workdir = workdir
        self.name = name
        self.hand_log = os.path.join(workdir, name + "-hands.jsonl")
        self.click_log = os.path.join(workdir, name + "-clicks.jsonl")
        self.server_log = os.path.join(workdir, name + "-server.log")
        self.proc = None
        self.window = None

    def start(self, query="", position=(0, 0), size=(640, 900), app=False):
        if os.path.exists(self.server_log):
            os.remove(self.server_log)
        root = web_dir(self.build_dir)
        if not os.path.isfile(os.path.join(root, "quillon-table.wasm")):
            raise E2EError("%s has no web table; build quillon-table-web (needs em++)" % root)
        url = "http://127.0.0.1:%d/table.html%s" % (PORT, "?" + query if query else "")
        profile = os.path.join(self.workdir, self.name + "-profile")
        chromium = [CHROMIUM] + CHROMIUM_FLAGS + [
            "--user-data-dir=" + profile,
            "--window-position=%d,%d" % position, "--window-size=%d,%d" % size,
            "--app=" + url if app else url]
        server = ["/usr/bin/python3", SERVER, "--root", root, "--port", str(PORT),
                  "--hand-log", self.hand_log, "--click-log", self.click_log]
        launch = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser_launch.py")
        self.proc = self.desktop.spawn(
            ["unshare", "-n", "--", "/usr/bin/python3", launch, self.server_log, "--"] + server
            + ["--"] + chromium, self.name + ".log")
        self.window = wait_for("Chromium's window", self._find_window, timeout=60,
                               interval=0.2)
        wait_for("the page to start the table", self.ready, timeout=30, interval=0.1)
        return self

    def _find_window(self):
        self._check_alive()
        found = self.desktop.windows(cls="Chromium")
        return found[0] if found else None

    def _check_alive(self):
        if self.proc is not None and self.proc.poll() is not None:
            raise E2EError("the browser ended with status %s; its log:\n%s"
                           % (self.proc.returncode, self.log_text()))

    def log_text(self):
        text = ""
        for name in (self.name + ".log", self.name + "-server.log"):
            path = os.path.join(self.workdir, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text += "--- %s\n%s" % (name, f.read()[-4000:])
        return text

    def events(self):
        """What the page told its server: the "ready" and "problem" events, in order."""
        if not os.path.exists(self.server_log):
            return []
        with open(self.server_log) as f:
            return [json.loads(line[len("page: "):]) for line in f
                    if line.startswith("page: ")]

    def ready(self):
        self._check_alive()
        for event in self.events():
            if event.get("event") == "problem":
                raise E2EError("the page could not start the table: %s" % event["message"])
            if event.get("event") == "ready":
                return event
        return None

    def go_to(self, query, arrived, attempts=3):
        """Types the table's address with `query` into the address bar, as a person would, until
        `arrived()` holds (what the new page reports). Chromium hands keys to the page until the
        bar has taken the focus that Ctrl+L asks for, so on a busy machine the first characters
        can go to the page instead: the address then typed is not the one meant (and goes to a
        search), and it is typed again. Returns what arrived() returned."""
        url = "http://127.0.0.1:%d/table.html?%s" % (PORT, query)
        for attempt in range(1, attempts + 1):
            self.desktop.run(["xdotool", "windowactivate", "--sync", str(self.window),
                              "key", "ctrl+l"])
            self.desktop.run(["xdotool", "type", "--delay", "5", url + "\n"])
            try:
                return wait_for("the page at " + url, arrived, timeout=15, interval=0.2)
            except E2EError:
                if attempt == attempts:
                    raise

    def page_corner(self):
        """The screen point of the page's top-left corner while it is not scrolled: where the
        page's heading band (of its own colour, which nothing of Chromium's uses) starts."""
        x, y, w, h = self.desktop.window_geometry(self.window)
        band = Picture(2, 2, bytes(HEADING_BAND) * 4)
        found = self.desktop.screenshot().crop(x, y, w, h).find(band)
        return (x + found[0][0], y + found[0][1]) if found else None

    def hands(self):
        return read_hand_log(self.hand_log)

    def outside_clicks(self):
        return read_hand_log(self.click_log)

    def stop(self):
        """Stops Chromium and the server (the whole group), also when they hang."""
        if self.proc is None:
            return
        # Chromium's helper processes stay in its group; the group is gone only when all are.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and _group_alive(self.proc.pid):
                self.proc.poll()  # reaps the leader, so that the group can empty
                time.sleep(0.05)
            if not _group_alive(self.proc.pid):
                break
        self.proc.wait()
        self.proc = None


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
