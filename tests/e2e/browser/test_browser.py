#!/usr/bin/env python3
"""The web practice table in a real Chromium on a private Xvfb + fluxbox desktop, the page
server and the browser in a network namespace with loopback only. The assistant plays it
as a person would have it: a normal tab, the canvas below some page content, the page
scrolled and the window resized during play; and the other art, which only a reference set
made by quillon-calibrate in the same tab lets it play.

    test_browser.py --build-dir BUILD [unittest arguments]
"""

import argparse
import http.client
import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "play"))
sys.path.insert(0, os.path.join(HERE, "..", "calibrate"))
import test_calibrate as calibration  # noqa: E402
from browser import BrowserTable  # noqa: E402
from quillon_e2e import Desktop, Workdir, hold_advice, wait_for  # noqa: E402
from session import ROOT, Session, find_binary, reference_picture, window_shows  # noqa: E402

BUILD_DIR = None
SERVER = os.path.join(ROOT, "sim", "web", "table-server.py")
CANVAS_W, CANVAS_H = 540, 350
EMBEDDED_ORIGIN = (110, 74)  # the canvas in quillon-table --embedded's window, 760 wide
TOKENS = 10  # two hands at the maximum bet
DEALS = ["As Ks Qs Js 9d Ts 2c 3c 4h 5d", "Jk 7h 7d 2s 9c Kd Qc 8s 3h 4d"]
TITLE = "Joker Poker - Lumo Games - Browser"  # the table's title, Chromium's window's
FAST = {"PlaySpeed": 0}  # the monitor's shortest pause between commands
LOCATION = re.compile(r'found by picture in window "([^"]*)" \(class ([^)]*)\) at canvas origin '
                      r'(-?\d+),(-?\d+)')


def watched_origins(text):
    return [(int(x), int(y)) for _title, _cls, x, y in LOCATION.findall(text)]


class BrowserTest(unittest.TestCase):
    def setUp(self):
        self.work = Workdir("quillon-browser-")
        self.desktop = Desktop(self.work.path).start()
        self.session = Session(self.desktop, BUILD_DIR, self.work.path)
        self.browser = BrowserTable(self.desktop, BUILD_DIR, self.work.path)
        # Whatever else fails, Chromium and its server are stopped (before the desktop).
        self.addCleanup(self.browser.stop)

    def tearDown(self):
        # A last picture of the desktop with Chromium still on it, then everything stopped.
        try:
            self.desktop.screenshot(os.path.join(self.work.path, "last.png"))
        except Exception as e:  # the picture only helps to read a failure
            print("no final screenshot: %s" % e, file=sys.stderr)
        self.browser.stop()
        self.session.stop()
        self.desktop.stop()
        result = getattr(self._outcome, "result", None)
        failed = bool(result) and any(test is self for test, _ in result.errors + result.failures)
        if failed:
            print("logs kept in %s" % self.work.path, file=sys.stderr)
        self.work.cleanup(keep=failed)

    def watch(self):
        return self.desktop.spawn([find_binary(BUILD_DIR, "quillon-watch"), "--seconds", "900",
                                   "--history", "none"], "watch.log")

    def read(self, name):
        with open(os.path.join(self.work.path, name), errors="replace") as f:
            return f.read()

    def assertWatchReadTheLog(self, text, hands, least):
        """Every dealt screen quillon-watch reported is a logged hand, with the tokens shown
        while it was dealt and its bet; it samples, so it may miss a few."""
        seen = re.findall(r"HandDealt +tokens (\d+)  bet (\d+)  hands \d+\n(?: .*\n)*? +cards +"
                          r"(.*?)\(", text)
        expected = {}
        finals = {" ".join(hand["final"]) for hand in hands}
        before = TOKENS
        for hand in hands:
            if before < hand["bet"]:
                before = TOKENS  # refilled
            expected[" ".join(hand["dealt"])] = (before - hand["bet"], hand["bet"])
            before = hand["tokens"]
        matched = set()
        for tokens, bet, cards in seen:
            dealt = " ".join(c.rstrip("*") for c in cards.split())
            # A DRAW painted while the dealt screen was being read must not pass the drawn
            # cards off as a dealt hand.
            self.assertFalse(dealt not in expected and dealt in finals,
                             "watch took the drawn cards %s for a dealt hand" % dealt)
            if dealt not in expected:
                # Only the hand still on the table when play stopped may be missing.
                self.assertEqual(dealt, " ".join(c.rstrip("*") for c in seen[-1][2].split()),
                                 "watch read a hand the table never dealt: %s" % dealt)
                continue
            self.assertEqual((int(tokens), int(bet)), expected[dealt], dealt)
            matched.add(dealt)
        self.assertGreaterEqual(len(matched), least, text[-3000:])
        return len(matched)

    def test_AutoplayThroughAScrollAndAResize(self):
        # Few tokens, so that they run out during play and the page refills them (there is
        # no "Leave Game?" question in the browser).
        self.browser.start("seed=2026121301&tokens=%d" % TOKENS, position=(0, 0),
                           size=(640, 900))
        # The session's waits read the page's log and watch Chromium as the table.
        self.session.hand_log = self.browser.hand_log
        self.session.table = self.browser.proc
        watch = self.watch()
        self.session.start_assistant(settings=FAST)
        self.session.press("START", timeout=60)
        origins = lambda: watched_origins(self.read("watch.log"))  # noqa: E731
        first = wait_for("quillon-watch to find the table", origins, timeout=30)[0]

        # A wheel notch over the page below the table: the page scrolls by 120 pixels,
        # animated; the game is lost, found again higher up, and play goes on.
        self.session.wait_hands(3, timeout=120)
        self.desktop.move_pointer(300, 820)
        self.desktop.run(["xdotool", "click", "5"])
        scrolled = (first[0], first[1] - 120)
        wait_for("the table found again after the scroll", lambda: scrolled in origins(),
                 timeout=30, interval=0.2)
        at_scroll = len(self.browser.hands())
        self.session.wait_hands(at_scroll + 3, timeout=120)

        # A narrower window centres the canvas further left (and keeps clear of the
        # assistant's window on the right).
        self.desktop.run(["xdotool", "windowsize", str(self.browser.window), "600", "880"])
        wait_for("the table found again after the resize",
                 lambda: any(x < first[0] and y == scrolled[1] for x, y in origins()),
                 timeout=30, interval=0.2)
        at_resize = len(self.browser.hands())
        self.assertLess(at_resize, 20, "most of the play is to come after the resize")

        self.session.wait_hands(20, timeout=300)
        self.session.press("STOP")
        wait_for("play to stop", lambda: self.session.find_button("START"), timeout=30,
                 interval=0.3)
        hands = self.browser.hands()
        self.assertGreaterEqual(len(hands), 20)
        self.assertEqual([h["hand"] for h in hands], list(range(1, len(hands) + 1)))
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in hands])
        self.assertEqual(len(advice), len(hands))
        for hand, wanted in zip(hands, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))
        self.assertGreater(len(hands), at_resize + 5)
        # The tokens ran out at least once, and play went on with a fresh stack.
        refills = sum(1 for a, b in zip(hands, hands[1:]) if a["tokens"] < b["bet"])
        self.assertGreater(refills, 0, [h["tokens"] for h in hands])
        # The window counts the hands the page logged.
        wait_for("the STATS hand count to match the page's log",
                 lambda: window_shows(self.session, "hands", "Hands: %d" % len(hands)),
                 timeout=30, interval=0.3)
        # Not one click landed on the page outside the canvas.
        self.assertEqual(self.browser.outside_clicks(), [])

        watch.terminate()
        watch.wait(timeout=10)
        text = self.read("watch.log")
        found = LOCATION.findall(text)
        self.assertTrue(found, text[-2000:])
        self.assertEqual({(title, cls) for title, cls, _x, _y in found},
                         {("Joker Poker - Lumo Games - Browser - Chromium", "Chromium-browser")})
        matched = self.assertWatchReadTheLog(text, hands, least=len(hands) // 2)
        print("played %d hands in Chromium (%d before the scroll, %d before the resize, %d "
              "refills); quillon-watch read %d of them at %d origins: %s"
              % (len(hands), at_scroll, at_resize, refills, matched, len(set(origins())),
                 sorted(set(origins()))), file=sys.stderr)

    def test_CalibrateTheOtherArtThenPlayTenHands(self):
        """The other art in a normal tab, at an offset no layout of ours gives: not found with
        the compiled-in pictures; quillon-calibrate, told a point on BET ONE, builds a set; with
        that set quillon plays ten hands as advised."""
        top, left = 23, 37
        self.browser.start("seed=31&art=alt&top=%d&left=%d&deals=%s" % (
            top, left, ";".join(calibration.DEALS).replace(" ", "%20")), position=(0, 0),
            size=(640, 900))
        self.session.hand_log = self.browser.hand_log
        self.session.table = self.browser.proc
        self.assertEqual(self.browser.ready()["canvas"], [left, 64 + top])
        corner = wait_for("the page's corner on the screen", self.browser.page_corner,
                          timeout=10)
        canvas = (corner[0] + left, corner[1] + 64 + top)
        shown = self.desktop.screenshot().crop(canvas[0], canvas[1], CANVAS_W, CANVAS_H)

        # With the compiled-in pictures the other art is not the game: the poll that says so
        # has searched every window by picture, Chromium's among them.
        self.session.start_assistant(settings=FAST)
        wait_for("the status Game not found",
                 lambda: window_shows(self.session, "status", "Game not found"), timeout=30,
                 interval=0.3)
        self.session.close_assistant()
        self.assertEqual(self.browser.hands(), [])
        self.assertEqual(self.desktop.screenshot().crop(canvas[0], canvas[1], CANVAS_W,
                                                        CANVAS_H).rgb, shown.rgb)

        refs = os.path.join(self.work.path, "refs")
        answers = os.path.join(self.work.path, "answers.txt")
        with open(answers, "w") as f:
            f.write("\n".join(calibration.ANSWERS) + "\n")
        pointer = self.desktop.pointer()
        bet_one = (canvas[0] + 23 + 70, canvas[1] + 317 + 11)  # the button spans 23-112, 317-335
        r = subprocess.run([find_binary(BUILD_DIR, "quillon-calibrate"), "--out", refs,
                            "--answers", answers, "--bet-one-at", "%d,%d" % bet_one],
                           env=self.desktop.env, capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=600)
        calibration.assert_calibrated(self, r, refs, self.browser.hands())
        self.desktop.screenshot(os.path.join(self.work.path, "calibrated.png"))
        # Found in Chromium's window at the canvas's exact place, told on its standard output.
        wx, wy, _w, _h = self.desktop.window_geometry(self.browser.window)
        self.assertIn('found the game in the window at %d,%d ("%s") at canvas origin %d,%d after '
                      % (bet_one + (TITLE + " - Chromium", canvas[0] - wx, canvas[1] - wy)),
                      r.stdout)
        self.assertEqual(r.stderr, "")
        self.assertEqual(self.desktop.pointer(), pointer, "the pointer was not put back")
        calibration_hands = len(self.browser.hands())

        self.session.start_assistant(settings=FAST, extra_args=("--references", refs))
        self.session.press("START", timeout=60)
        self.session.wait_hands(calibration_hands + 10, timeout=300)
        self.session.press("STOP")
        wait_for("play to stop", lambda: self.session.find_button("START"), timeout=30,
                 interval=0.3)
        played = self.browser.hands()[calibration_hands:]
        self.assertGreaterEqual(len(played), 10)
        self.assertEqual([h["hand"] for h in played],
                         list(range(calibration_hands + 1, calibration_hands + len(played) + 1)))
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in played])
        self.assertEqual(len(advice), len(played))
        for hand, wanted in zip(played, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))
        # The window counts the hands it played, as the page logged them.
        wait_for("the STATS hand count to match the page's log",
                 lambda: window_shows(self.session, "hands", "Hands: %d" % len(played)),
                 timeout=30, interval=0.3)
        # Neither calibration nor play clicked the page outside the canvas.
        self.assertEqual(self.browser.outside_clicks(), [])
        found = [line for line in r.stdout.splitlines() if line.startswith("found the game")]
        print("quillon-calibrate: %s\nthen quillon played %d hands with that set"
              % (found[0], len(played)), file=sys.stderr)

    def test_PageOptionsDrawWhatTheDesktopTableDraws(self):
        """The page with the other art, play money, preset hands and a fixed layout against
        quillon-table with the same options: the same pixels on the screen at every step, and
        the same line in the hand log for the same hand."""
        deals = os.path.join(self.work.path, "deals.txt")
        with open(deals, "w") as f:
            f.write("\n".join(DEALS) + "\n")
        table_log = os.path.join(self.work.path, "table-hands.jsonl")
        options = ["--seed", "77", "--tokens", "40", "--fun", "--art",
                   os.path.join(ROOT, "sim", "art-alt")]
        self.desktop.spawn([find_binary(BUILD_DIR, "quillon-table"), "--embedded", "--hand-log",
                            table_log, "--deals", deals] + options, "table.log")
        title = "Joker Poker Fun Play - Lumo Games - Browser"
        table = wait_for("the desktop table", lambda: self.desktop.windows(name="^%s$" % title),
                         timeout=30)[0]
        self.desktop.move_window(table, 500, 560)
        self.browser.start("seed=77&tokens=40&fun&art=alt&deals=" + ";".join(DEALS).replace(
            " ", "%20") + "&top=40&left=31", position=(0, 0), size=(640, 600))
        self.assertEqual(self.browser.ready()["canvas"], [31, 64 + 40])
        wait_for("Chromium's window titled as the table",
                 lambda: self.desktop.windows(name="^%s - Chromium$" % title) == [
                     self.browser.window], timeout=10)

        def canvases():
            """The desktop table's canvas and where the same picture is in Chromium."""
            x, y, _w, _h = self.desktop.window_geometry(table)
            x, y = x + EMBEDDED_ORIGIN[0], y + EMBEDDED_ORIGIN[1]
            bx, by, bw, bh = self.desktop.window_geometry(self.browser.window)
            shot = self.desktop.screenshot()
            desktop = shot.crop(x, y, CANVAS_W, CANVAS_H)
            hits = shot.crop(bx, by, bw, bh).find(desktop)
            return desktop, [(bx + hx, by + hy) for hx, hy in hits]

        places = []

        def same_picture(step):
            def found():
                desktop, hits = canvases()
                return (desktop, hits) if hits else None
            desktop, hits = wait_for("the page to show what the desktop table shows " + step,
                                     found, timeout=20, interval=0.2)
            # One place, the same at every step (Chromium's frame, then left=31, top=40).
            self.assertEqual(len(hits), 1, step)
            if places:
                self.assertEqual(hits[0], places[0], step)
            places.append(hits[0])
            return desktop, hits[0]

        def click_both(page_at, point):
            x, y, _w, _h = self.desktop.window_geometry(table)
            self.desktop.click(x + EMBEDDED_ORIGIN[0] + point[0], y + EMBEDDED_ORIGIN[1] + point[1])
            self.desktop.click(page_at[0] + point[0], page_at[1] + point[1])

        before, page_at = same_picture("before any click")
        for step, point in (("after BET MAX", (195, 326)), ("after DEAL", (341, 326)),
                            ("after holding the first card", (49, 208)),
                            ("after DRAW", (341, 326))):
            click_both(page_at, point)
            after, page_at = same_picture(step)
            self.assertNotEqual(after.rgb, before.rgb, "%s changed nothing" % step)
            before = after
        wait_for("both hand logs", lambda: self.browser.hands() and os.path.exists(table_log)
                 and os.path.getsize(table_log) > 0, timeout=10)
        with open(table_log) as f:
            desktop_lines = f.read().splitlines()
        with open(self.browser.hand_log) as f:
            page_lines = f.read().splitlines()
        self.assertEqual(page_lines, desktop_lines)
        self.assertEqual(json.loads(page_lines[0])["dealt"], DEALS[0].split()[:5])
        self.assertEqual(json.loads(page_lines[0])["held"], [1, 0, 0, 0, 0])
        self.assertEqual(self.browser.outside_clicks(), [])

        # A press on the page's heading, outside the canvas, is counted with its place.
        self.desktop.click(page_at[0] + 100, page_at[1] - 80)
        wait_for("the outside click in the click log", self.browser.outside_clicks, timeout=10)
        clicks = self.browser.outside_clicks()
        self.assertEqual([(c["button"], c["x"], c["y"]) for c in clicks], [(0, 100, -80)])

        # A parameter the table refuses: the page says why, to the server and on the page,
        # and draws no table.
        problem = self.browser.go_to("tokens=0", lambda: [
            e for e in self.browser.events() if e["event"] == "problem"])
        self.assertEqual(problem[0]["message"],
                         '--tokens wants a whole number from 1 to 999999999, not "0"')

        # show=dealt: the page bets and deals by itself, a dealt screen without a click.
        self.browser.go_to("show=dealt", lambda: len(
            [e for e in self.browser.events() if e["event"] == "ready"]) == 2)
        bx, by, bw, bh = self.desktop.window_geometry(self.browser.window)
        wait_for("DRAW on the page", lambda: self.desktop.screenshot().crop(bx, by, bw, bh).find(
            reference_picture(297)), timeout=30, interval=0.2)
        self.assertEqual(len([e for e in self.browser.events() if e["event"] == "ready"]), 2)


class ServerTest(unittest.TestCase):
    """The page server on its own, given what a broken or hostile page could send."""

    def setUp(self):
        self.work = Workdir("quillon-table-server-")
        self.addCleanup(self.work.cleanup)
        self.hands = os.path.join(self.work.path, "hands.jsonl")
        self.clicks = os.path.join(self.work.path, "clicks.jsonl")
        self.proc = None

    def tearDown(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
                self.proc.wait(timeout=10)
            self.proc.stdout.close()
            self.proc.stderr.close()

    def serve(self, *extra, root=None):
        argv = ["/usr/bin/python3", SERVER, "--root", root or os.path.join(BUILD_DIR, "sim", "web"),
                "--hand-log", self.hands, "--click-log", self.clicks] + list(extra)
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        line = self.proc.stdout.readline()
        match = re.match(r"serving http://127\.0\.0\.1:(\d+)/table\.html$", line.strip())
        if not match:
            self.proc.wait(timeout=10)
            self.fail(line + self.proc.stderr.read())
        return int(match.group(1))

    def request(self, port, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.getheader("Content-Type"), response.read()
        finally:
            connection.close()

    def test_ServesThePageAndAppendsOnlyWellFormedLines(self):
        port = self.serve()
        status, kind, body = self.request(port, "GET", "/table.html?seed=3")
        self.assertEqual((status, kind), (200, "text/html; charset=utf-8"))
        self.assertIn(b"quillon-table.js", body)
        self.assertEqual(self.request(port, "GET", "/quillon-table.wasm")[:2],
                         (200, "application/wasm"))
        for path in ("/../CMakeCache.txt", "/objects/sim_Card_cpp.o", "/table-server.py"):
            self.assertEqual(self.request(port, "GET", path)[0], 404, path)

        hand = '{"hand":1,"bet":5,"tokens":995}'
        refused = [
            ("/hand", b"not json", 400),
            ("/hand", b"[1, 2]", 400),  # JSON, but not an object
            ("/hand", b'{"hand":1}\n{"hand":2}', 400),  # two lines
            ("/hand", b"\xff\xfe{}", 400),  # not UTF-8
            ("/hand", b"{" + b" " * 5000 + b"}", 413),
            ("/elsewhere", hand.encode(), 404),
        ]
        for path, body, status in refused:
            self.assertEqual(self.request(port, "POST", path, body)[0], status, body[:40])
        self.assertEqual(self.request(port, "POST", "/hand", hand.encode())[0], 204)
        self.assertEqual(self.request(port, "POST", "/click", b'{"button":0,"x":-3,"y":7}')[0],
                         204)
        with open(self.hands) as f:
            self.assertEqual(f.read(), hand + "\n")
        with open(self.clicks) as f:
            self.assertEqual(f.read(), '{"button":0,"x":-3,"y":7}\n')

    def test_RefusesWhatItCannotServeOrWrite(self):
        fifo = os.path.join(self.work.path, "fifo")
        os.mkfifo(fifo)
        empty = os.path.join(self.work.path, "empty")
        os.mkdir(empty)
        cases = [
            (["--hand-log", fifo], None, "is not a regular file"),
            (["--click-log", self.work.path], None, "cannot open %s: Is a directory"
             % self.work.path),
            ([], empty, "missing table.html, quillon-table.js, quillon-table.wasm"),
        ]
        for extra, root, message in cases:
            r = subprocess.run(["/usr/bin/python3", SERVER, "--root",
                                root or os.path.join(BUILD_DIR, "sim", "web"),
                                "--hand-log", self.hands] + extra,
                               capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 1, extra)
            self.assertIn(message, r.stderr)
            self.assertEqual(r.stdout, "")


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
