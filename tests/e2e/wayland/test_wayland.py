#!/usr/bin/env python3
"""End-to-end play on a private headless Wayland desktop (scripts/wayland-session runs this
file inside it): the practice table is an X client under mutter's Xwayland; quillon-play and
quillon-watch see and drive it through the Wayland desktop port only, with no X display in
their environment.

    wayland-session python3 test_wayland.py --build-dir BUILD [unittest arguments]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "play"))
from quillon_e2e import (E2EError, Picture, Workdir, hold_advice, kill_tree,  # noqa: E402
                         read_hand_log, wait_for)
from session import (CLOSED_TICKER_URL, button_picture, find_binary,  # noqa: E402
                     write_settings)

BUILD_DIR = None


def without_x(env):
    """The environment of a program that must not reach X: no DISPLAY, no cookie."""
    env = dict(env)
    env.pop("DISPLAY", None)
    env.pop("XAUTHORITY", None)
    return env


class WaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            if not os.environ.get(name):
                raise E2EError("%s is not set: run this under scripts/wayland-session" % name)

    def setUp(self):
        self.work = Workdir("quillon-wl-e2e-")
        self.procs = []
        self.hand_log = os.path.join(self.work.path, "hands.jsonl")
        self.settings = os.path.join(self.work.path, "play.ini")
        with open(self.settings, "w") as f:
            f.write("[SPEED]\r\nPlaySpeed:=100\r\n")
        self.table = None

    def tearDown(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    kill_tree(proc)
        failed = any(test is self for test, _ in
                     self._outcome.result.errors + self._outcome.result.failures)
        if failed:
            print("logs kept in %s" % self.work.path, file=sys.stderr)
        self.work.cleanup(keep=failed)

    # --- helpers ---
    def spawn(self, argv, log, env=None):
        out = open(os.path.join(self.work.path, log), "w")
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT,
                                env=env if env is not None else os.environ,
                                start_new_session=True)
        out.close()
        self.procs.append(proc)
        return proc

    def log(self, name):
        with open(os.path.join(self.work.path, name)) as f:
            return f.read()

    def canvas_window(self):
        r = subprocess.run(["xdotool", "search", "--class", "SunAwtCanvas"],
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def start_table(self, seed):
        self.table = self.spawn([find_binary(BUILD_DIR, "quillon-table"), "--hand-log",
                                 self.hand_log, "--seed", str(seed)], "table.log")
        wait_for("the table's canvas under Xwayland",
                 lambda: self.canvas_window() or self.table_died(), timeout=30)

    def table_died(self):
        if self.table.poll() is not None:
            raise E2EError("quillon-table exited with status %s" % self.table.returncode)
        return None

    def screen_shot(self, name):
        """The whole monitor as the Wayland port captures it."""
        path = os.path.join(self.work.path, name)
        r = subprocess.run([find_binary(BUILD_DIR, "quillon-wayland-probe"), "shot", path],
                           env=without_x(os.environ), capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(path, "rb") as f:
            return Picture.from_ppm(f.read())

    def play(self, hands, args=(), log="play.log"):
        argv = [find_binary(BUILD_DIR, "quillon-play"), "--settings", self.settings,
                "--history", "none", "--hands", str(hands)] + list(args)
        return self.spawn(argv, log, env=without_x(os.environ))

    def start_portal(self, *args):
        """The test portal (portal_service.py) on the session's bus, run by Debian's Python,
        whose D-Bus bindings it needs."""
        calls = os.path.join(self.work.path, "portal.log")
        portal = self.spawn(["/usr/bin/python3", os.path.join(HERE, "portal_service.py"),
                             "--log", calls] + list(args), "portal.out")
        wait_for("the test portal on the session bus",
                 lambda: (os.path.exists(calls) and "ready" in self.log("portal.log"))
                 or portal.poll() is not None, timeout=30, interval=0.1)
        self.assertIsNone(portal.poll(), self.log("portal.out"))
        return portal

    def move_table(self, x, y):
        """Moves the table's frame (an X window under Xwayland) to (x, y) of the monitor."""
        tree = subprocess.run(["xwininfo", "-tree", "-id", self.canvas_window()],
                              capture_output=True, text=True, check=True).stdout
        # The canvas's parent is the table's own top-level window; the compositor moves its
        # frame with it.
        frame = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        subprocess.run(["xdotool", "windowmove", frame, str(x), str(y)], check=True)

    def start_window(self, log="quillon.log"):
        """The assistant from a private copy with its settings beside it, on Wayland only:
        Qt's Wayland platform and no X display in its environment."""
        app_dir = os.path.join(self.work.path, "app")
        binary = os.path.join(app_dir, "quillon")
        if not os.path.exists(binary):
            os.makedirs(app_dir)
            program = find_binary(BUILD_DIR, "quillon")
            shutil.copy2(program, binary)
            for module in ("libquillon-sound.so", "quillon-fetch"):
                beside = os.path.join(os.path.dirname(program), module)
                if os.path.exists(beside):
                    shutil.copy2(beside, app_dir)
            write_settings(os.path.join(app_dir, "Brisolt.ini"), PlaySpeed=0,
                           PlaySoundOnStart2=0)
        env = without_x(os.environ)
        env["QT_QPA_PLATFORM"] = "wayland"
        return self.spawn([binary, "--history", "none", "--ticker-url", CLOSED_TICKER_URL],
                          log, env=env)

    def click(self, x, y):
        """A click at pixel (x, y) of the monitor, through the compositor's remote desktop."""
        r = subprocess.run([find_binary(BUILD_DIR, "quillon-wayland-probe"), "click", str(x),
                            str(y)], env=without_x(os.environ), capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)

    def find_on_screen(self, picture):
        """The centre of `picture` where the monitor shows it, or None."""
        hits = self.screen_shot("monitor.ppm").find(picture)
        if not hits:
            return None
        x, y = hits[0]
        return x + picture.width // 2, y + picture.height // 2

    def assertHoldsFollowAdvice(self, hands):
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in hands])
        self.assertEqual(len(advice), len(hands))
        for hand, wanted in zip(hands, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))

    # --- cases ---
    def test_CaptureEqualsTheXServersPicture(self):
        self.start_table(31)
        canvas = self.canvas_window()
        x_picture = os.path.join(self.work.path, "canvas-x.ppm")
        # The canvas as Xwayland itself holds it, beside the monitor as the screen cast shows it:
        # the whole canvas must appear there, every pixel exact.
        wait_for("the canvas drawn", lambda: subprocess.run(
            ["import", "-window", canvas, "-depth", "8", "ppm:" + x_picture]).returncode == 0,
            timeout=20)
        with open(x_picture, "rb") as f:
            expected = Picture.from_ppm(f.read())
        self.assertEqual((expected.width, expected.height), (540, 350))
        shot = wait_for("the canvas in the screen cast",
                        lambda: (lambda s: s if s.find(expected) else None)(
                            self.screen_shot("monitor.ppm")), timeout=20, interval=0.5)
        self.assertEqual((shot.width, shot.height), (1024, 768))
        self.assertEqual(len(shot.find(expected, limit=2)), 1)

    def test_PlaysTenHandsAsAdvised(self):
        self.start_table(32)
        play = self.play(10, ["--backend", "wayland"])
        self.assertEqual(play.wait(timeout=300), 0, self.log("play.log"))
        out = self.log("play.log")
        self.assertIn("stopped after 10 hands: the hands asked for are played", out)
        hands = read_hand_log(self.hand_log)
        self.assertEqual([h["hand"] for h in hands], list(range(1, 11)))
        self.assertHoldsFollowAdvice(hands)
        # Each hand the player reports is the table's, with the same cards and holds.
        reported = re.findall(r"hand (\d+): ((?:\S\S ){4}\S\S) held ([01]{5})", out)
        self.assertEqual([(int(n), cards.split(), held) for n, cards, held in reported],
                         [(h["hand"], h["dealt"], "".join(map(str, h["held"]))) for h in hands])

    def test_WaylandIsChosenWithoutAnXDisplayAndWatchReadsTheSameHands(self):
        self.start_table(33)
        watch = self.spawn([find_binary(BUILD_DIR, "quillon-watch"), "--history", "none"],
                           "watch.log", env=without_x(os.environ))
        wait_for("quillon-watch to find the game",
                 lambda: "AwaitingBet" in self.log("watch.log") or watch.poll() is not None,
                 timeout=60, interval=0.2)
        self.assertIsNone(watch.poll(), self.log("watch.log"))
        self.assertIn("watching the Wayland desktop's screen (through mutter's screen cast and "
                      "remote desktop)", self.log("watch.log"))
        # No window list on Wayland: the game is found on the screen itself.
        self.assertRegex(self.log("watch.log"),
                         r"found by picture on the screen at canvas origin \d+,\d+\n")
        play = self.play(4)  # no --backend: no DISPLAY and a WAYLAND_DISPLAY mean Wayland
        self.assertEqual(play.wait(timeout=300), 0, self.log("play.log"))
        hands = read_hand_log(self.hand_log)
        self.assertEqual(len(hands), 4)
        # The watcher saw every hand dealt, with its cards, and counted them.
        wait_for("quillon-watch to count four hands",
                 lambda: re.search(r"hands 4\b", self.log("watch.log")), timeout=30,
                 interval=0.2)
        watched = [[card.rstrip("*") for card in line.split()]
                   for line in re.findall(r"^  cards  (.*?)  \(\* = HELD", self.log("watch.log"),
                                          re.M)]
        for hand in hands:
            self.assertIn(hand["dealt"], watched)
        watch.send_signal(signal.SIGINT)
        self.assertEqual(watch.wait(timeout=30), 0)

    def test_PlaysThroughThePortal(self):
        self.start_table(35)
        self.start_portal()
        play = self.play(5)  # the session's own desktop: the portal is asked before mutter
        self.assertEqual(play.wait(timeout=300), 0, self.log("play.log"))
        out = self.log("play.log")
        self.assertIn("on the Wayland desktop's screen, through the desktop portal", out)
        self.assertIn("stopped after 5 hands: the hands asked for are played", out)
        hands = read_hand_log(self.hand_log)
        self.assertEqual([h["hand"] for h in hands], list(range(1, 6)))
        self.assertHoldsFollowAdvice(hands)
        # The portal was asked for the pointer and one monitor without the cursor, granted,
        # handed over the frames' connection, and its session was closed at the end.
        calls = self.log("portal.log").splitlines()
        self.assertEqual([c.split()[0] for c in calls],
                         ["ready", "CreateSession", "SelectDevices", "SelectSources", "Start",
                          "OpenPipeWireRemote", "Close"], calls)
        self.assertIn("SelectDevices 2", calls)
        self.assertIn("SelectSources 1 cursor 1", calls)

    def test_AccessRefusedAtThePortalIsSaid(self):
        self.start_table(36)
        self.start_portal("--refuse")
        play = self.play(1)
        self.assertEqual(play.wait(timeout=60), 1, self.log("play.log"))
        out = self.log("play.log")
        self.assertIn("access to the screen and the pointer was refused at the desktop's "
                      "prompt; allow screen sharing and remote control when the desktop asks, "
                      "or log in to an X11 session", out)
        # A refusal is final: mutter's own interfaces are not tried behind the user's back.
        self.assertNotIn("on the Wayland desktop's screen", out)
        self.assertNotIn("Mutter", out)
        self.assertEqual(read_hand_log(self.hand_log) if os.path.exists(self.hand_log) else [],
                         [])
        self.assertIn("Start refused", self.log("portal.log"))

    def test_TheWindowPlaysOnWayland(self):
        self.start_table(37)
        # The table to the right, so that the compositor places the window beside it.
        self.move_table(470, 0)
        window = self.start_window()
        wait_for("the window on the Wayland desktop",
                 lambda: "on the Wayland desktop's screen" in self.log("quillon.log")
                 or window.poll() is not None, timeout=60, interval=0.2)
        self.assertIsNone(window.poll(), self.log("quillon.log"))
        start = wait_for("the START button on the monitor",
                         lambda: self.find_on_screen(button_picture("START", "U"))
                         or self.find_on_screen(button_picture("START", "F"))
                         or window.poll() is not None, timeout=60, interval=0.5)
        self.assertIsNone(window.poll(), self.log("quillon.log"))
        self.click(*start)
        wait_for("five hands played by the window",
                 lambda: len(read_hand_log(self.hand_log)) >= 5 if os.path.exists(self.hand_log)
                 else window.poll() is not None, timeout=300, interval=0.5)
        self.assertIsNone(window.poll(), self.log("quillon.log"))
        shutil.copy(os.path.join(self.work.path, "monitor.ppm"),
                    os.path.join(self.work.path, "before-play.ppm"))
        self.screen_shot("playing.ppm")
        hands = read_hand_log(self.hand_log)
        self.assertHoldsFollowAdvice(hands)

        # One player per desktop without X: a second window and a terminal player both
        # find the first one and leave.
        second = self.start_window(log="second.log")
        self.assertEqual(second.wait(timeout=60), 0, self.log("second.log"))
        self.assertIn("already running for this user on this desktop", self.log("second.log"))
        player = self.play(1)
        self.assertEqual(player.wait(timeout=60), 1, self.log("play.log"))
        self.assertIn("quillon is already playing for this user on this display; not starting",
                      self.log("play.log"))
        self.assertIsNone(window.poll(), self.log("quillon.log"))

    def test_NoScreenCastInterfaceIsAClearError(self):
        # A session bus of its own, where no compositor answers.
        r = subprocess.run(["dbus-run-session", "--", find_binary(BUILD_DIR, "quillon-play"),
                            "--backend", "wayland", "--settings", self.settings, "--history",
                            "none", "--hands", "1"], env=without_x(os.environ),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        # Neither the portal nor mutter is there, and both are named.
        self.assertIn("no desktop portal with a remote desktop (org.freedesktop.portal.Desktop) "
                      "answers", r.stderr)
        self.assertIn("remote desktop interface (org.gnome.Mutter.RemoteDesktop) does not answer",
                      r.stderr)
        self.assertIn("log in to an X11 session", r.stderr)

    def test_WithoutWirePlumberNoPictureComesAndThatIsSaid(self):
        os.kill(int(os.environ["WAYLAND_SESSION_WIREPLUMBER_PID"]), signal.SIGTERM)
        play = self.play(1, ["--backend", "wayland"])
        self.assertEqual(play.wait(timeout=60), 1, self.log("play.log"))
        self.assertIn("the screen cast gave no picture within 5 s: PipeWire's session manager "
                      "(WirePlumber) may not be running", self.log("play.log"))

    def test_TheCompositorStopsMidGame(self):
        self.start_table(34)
        play = self.play(1000, ["--backend", "wayland"])
        wait_for("two hands played", lambda: "] hand 2:" in self.log("play.log") or play.poll(),
                 timeout=120, interval=0.2)
        self.assertIsNone(play.poll(), self.log("play.log"))
        # The compositor crashes: its stream, its session and its name on the bus go at once.
        os.kill(int(os.environ["WAYLAND_SESSION_COMPOSITOR_PID"]), signal.SIGKILL)
        # The player stops by itself and says why. Every hand it counts is one the table
        # finished; the table may have finished one more, whose result never reached the
        # screen cast.
        self.assertEqual(play.wait(timeout=60), 1, self.log("play.log"))
        out = self.log("play.log")
        # Whichever sign of the crash came first is named.
        self.assertRegex(out, r"the connection to the desktop was lost \((the compositor left "
                              r"the session bus|the screen cast's stream (ended|failed)[^)]*|"
                              r"the compositor's remote desktop session is gone|"
                              r"the compositor stopped answering)\); stopping")
        stopped = re.search(r"stopped after (\d+) hands?", out)
        self.assertIsNotNone(stopped, out)
        logged = len(read_hand_log(self.hand_log))
        self.assertGreaterEqual(int(stopped.group(1)), 2)
        self.assertIn(logged - int(stopped.group(1)), (0, 1), out)


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
