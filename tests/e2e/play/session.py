"""A play session on a private or given X desktop: the practice table on the left, the
assistant on the right, its buttons found on screen by their pictures and pressed by XTest."""

import os
import shutil
import signal
import subprocess
import sys

from quillon_e2e import E2EError, Picture, read_hand_log, wait_for, kill_tree

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ASSISTANT_TITLE = "Quillon 2.1 - Lumo Version"
# Where the assistant's news ticker is pointed unless a test says otherwise.
CLOSED_TICKER_URL = "http://127.0.0.1:9/ticker.txt"


def find_binary(build_dir, name):
    for top, _dirs, files in os.walk(build_dir):
        if name in files and os.access(os.path.join(top, name), os.X_OK):
            return os.path.join(top, name)
    raise E2EError("%s not found under %s; build first" % (name, build_dir))


def button_picture(caption, state="U"):
    return Picture.from_bmp(os.path.join(ROOT, "res", "buttons", caption + state + ".bmp"))


def reference_picture(resource_id):
    return Picture.from_bmp(os.path.join(ROOT, "res", "bitmaps", "%d.bmp" % resource_id))


def write_settings(path, **values):
    """Writes a settings file with the given keys (name without the colon -> value)."""
    sections = {
        "SPEED": ["PlaySpeed"],
        "GENERAL": ["AlwaysHint", "MinimizeToTray", "AlwaysOnTop"],
        "AUTO-PLAY": ["AlwaysPlayAgain", "PlayTime"],
        "SOUND": ["PlaySoundOnStart2", "SoundFile"],
        "GAME": ["BetValue"],
        "STRATEGY": ["Strategy", "PayTable"],
        "COACH": ["Coach", "Show"],
    }
    lines = []
    for section, keys in sections.items():
        present = [k for k in keys if k in values]
        if present:
            lines.append("[%s]" % section)
            lines += ["%s:=%s" % (k, values[k]) for k in present]
    with open(path, "w") as f:
        f.write("\r\n".join(lines) + "\r\n")


class Session:
    def __init__(self, desktop, build_dir, workdir):
        self.desktop = desktop
        self.build_dir = build_dir
        self.workdir = workdir
        self.table = None
        self.assistant = None
        self.assistant_window = None
        self.hand_log = os.path.join(workdir, "hands.jsonl")

    # --- the practice table ---
    def start_table(self, *args, hand_log=None):
        if hand_log:
            self.hand_log = hand_log
        argv = [find_binary(self.build_dir, "quillon-table"), "--hand-log", self.hand_log]
        argv += list(args)
        self.table = self.desktop.spawn(argv, "table.log")
        wait_for("the table's canvas", lambda: self.canvas_windows() or self._table_died(),
                 timeout=30)
        self.place_table()
        return self.table

    def _table_died(self):
        if self.table.poll() is not None:
            raise E2EError("quillon-table exited with status %s" % self.table.returncode)
        return None

    def canvas_windows(self):
        return self.desktop.windows(cls="SunAwtCanvas")

    def table_frame(self):
        """The table's top-level window: the canvas's parent."""
        canvases = self.canvas_windows()
        return self.desktop.parent_window(canvases[0]) if canvases else None

    def canvas_area(self):
        return self.desktop.window_geometry(self.canvas_windows()[0])

    def place_table(self):
        frame = self.table_frame()
        if frame:
            self.desktop.move_window(frame, 20, 40)

    def stop_table(self):
        if self.table and self.table.poll() is None:
            self.table.send_signal(signal.SIGTERM)
            try:
                self.table.wait(timeout=10)
            except subprocess.TimeoutExpired:
                kill_tree(self.table)

    def hands(self):
        return read_hand_log(self.hand_log)

    # --- the assistant ---
    def start_assistant(self, settings=None, extra_args=()):
        """Starts quillon from a private copy beside which its settings file is written, so
        that every run starts from known settings and the user's own file is never touched."""
        app_dir = os.path.join(self.workdir, "app")
        os.makedirs(app_dir, exist_ok=True)
        binary = os.path.join(app_dir, "quillon")
        program = find_binary(self.build_dir, "quillon")
        shutil.copy2(program, binary)
        # What it finds in its folder at first use: the sound module, the ticker's download
        # helper.
        for module in ("libquillon-sound.so", "quillon-fetch"):
            beside = os.path.join(os.path.dirname(program), module)
            if os.path.exists(beside):
                shutil.copy2(beside, app_dir)
        ini = os.path.join(app_dir, "Brisolt.ini")
        if settings is not None:
            write_settings(ini, **settings)
        elif os.path.exists(ini):
            os.remove(ini)
        args = list(extra_args)
        if "--ticker-url" not in args:
            # The news comes from the discard port on loopback, which refuses at once: a run
            # never reaches for the maker's server.
            args += ["--ticker-url", CLOSED_TICKER_URL]
        self.assistant = self.desktop.spawn([binary] + args, "quillon.log")
        self.assistant_window = wait_for(
            "the assistant's window",
            lambda: self._first(self.desktop.windows(name="^" + ASSISTANT_TITLE + "$"))
            or self._assistant_died(), timeout=60)
        self.desktop.move_window(self.assistant_window, 640, 40)
        wait_for("the assistant at its place",
                 lambda: self.desktop.window_geometry(self.assistant_window)[0] >= 600,
                 timeout=20)
        return self.assistant

    @staticmethod
    def _first(items):
        return items[0] if items else None

    def _assistant_died(self):
        if self.assistant.poll() is not None:
            raise E2EError("quillon exited with status %s" % self.assistant.returncode)
        return None

    def assistant_area(self):
        x, y, w, h = self.desktop.window_geometry(self.assistant_window)
        return x, y, w, h

    def assistant_region(self, shot):
        """The part of a screenshot that the assistant's window covers, and its top-left
        corner on the screen."""
        x, y, w, h = self.assistant_area()
        x, y = max(0, x), max(0, y)
        return shot.crop(x, y, min(w, shot.width - x), min(h, shot.height - y)), x, y

    def find_button(self, caption, states=("U", "F")):
        """Screen position of the centre of the assistant's button, found by its picture."""
        region, x, y = self.assistant_region(self.desktop.screenshot())
        for state in states:
            pic = button_picture(caption, state)
            hits = region.find(pic)
            if hits:
                bx, by = hits[0]
                return x + bx + pic.width // 2, y + by + pic.height // 2
        return None

    def press(self, caption, timeout=30):
        """Clicks one of the assistant's buttons once it is shown enabled."""
        point = wait_for("the %s button" % caption, lambda: self.find_button(caption),
                         timeout=timeout, interval=0.2)
        self.desktop.click(*point)
        return point

    def close_assistant(self):
        if self.assistant and self.assistant.poll() is None:
            self.desktop.run(["xdotool", "windowactivate", "--sync", str(self.assistant_window),
                              "key", "Escape"], check=False)
            try:
                self.assistant.wait(timeout=15)
            except subprocess.TimeoutExpired:
                kill_tree(self.assistant)

    # --- screens ---
    def canvas_shows(self, resource_id):
        """True when the table's canvas shows the given reference picture somewhere."""
        shot = self.desktop.screenshot()
        return bool(shot.find(reference_picture(resource_id)))

    def wait_hands(self, n, timeout):
        return wait_for("%d hands in the hand log" % n,
                        lambda: len(self.hands()) >= n or self._check_alive(), timeout=timeout,
                        interval=0.5)

    def _check_alive(self):
        self._table_died()
        self._assistant_died()
        return False

    def stop(self):
        self.close_assistant()
        self.stop_table()


_probes = {}


def probe_picture(build_dir, field, text, workdir):
    """The exact picture of one of the window's texts, painted as the window paints it."""
    key = (build_dir, field, text)
    if key not in _probes:
        _probes[key] = _paint_probe(build_dir, field, text, workdir)
    return _probes[key]


def _paint_probe(build_dir, field, text, workdir):
    out = os.path.join(workdir, "probe.ppm")
    r = subprocess.run([find_binary(build_dir, "quillon-stats-probe"), field, text, out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise E2EError("quillon-stats-probe failed: %s" % r.stderr.strip())
    with open(out, "rb") as f:
        return Picture.from_ppm(f.read())


def window_shows(session, field, text):
    """True when the assistant's window shows `text` in the given text place."""
    needle = probe_picture(session.build_dir, field, text, session.workdir)
    region, _x, _y = session.assistant_region(session.desktop.screenshot())
    return bool(region.find(needle))


class SessionCleanup:
    """tearDown for a unittest case that holds self.work (a Workdir), self.desktop and
    self.session: a last screenshot, both stopped, and the folder kept only when the test
    failed, so that its logs can be read."""

    def tearDown(self):
        try:
            self.desktop.screenshot(os.path.join(self.work.path, "last.png"))
        except Exception as e:  # the picture only helps to read a failure
            print("no final screenshot: %s" % e, file=sys.stderr)
        self.session.stop()
        self.desktop.stop()
        result = getattr(self._outcome, "result", None)
        failed = bool(result) and any(
            test is self for test, _ in result.errors + result.failures)
        if failed:
            print("logs kept in %s" % self.work.path, file=sys.stderr)
        self.work.cleanup(keep=failed)
