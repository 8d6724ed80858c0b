#!/usr/bin/env python3
"""End-to-end calibration: the practice table drawn in another skin (sim/art-alt) with preset
deals, quillon-calibrate building a reference set from it on a private Xvfb + fluxbox
desktop, then quillon and quillon-watch playing and reading that skin with the set.

    test_calibrate.py --build-dir BUILD [unittest arguments]
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import threading
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "play"))
from quillon_e2e import Desktop, Workdir, hold_advice, wait_for  # noqa: E402
from session import SessionCleanup, ROOT, Session, find_binary, window_shows  # noqa: E402

BUILD_DIR = None
ALT_ART = os.path.join(ROOT, "sim", "art-alt")
REFERENCE_FILES = {"logo.bmp": 205, "bet-one.bmp": 206, "deal.bmp": 296, "draw.bmp": 297,
                   "token-digits.bmp": 207, "bet-digits.bmp": 304, "suits.bmp": 267,
                   "ranks.bmp": 290, "held.bmp": 303}

# Ten hands that show every rank in both colours, every suit and the joker; none of them
# pays when nothing is held, so at a bet of 1 the token field shows 999 down to 990: every
# digit once.
DEALS = [
    "2h 3s 4d 5c 6h 8c Td Qs 3h 9d",
    "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
    "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h",
    "7s 8h 9c Td Js 2c 4d 6s Kc 3h",
    "Qh Ks Ad Jk Qc 2c 4d 6s 8c 3h",
    "Kh As 2d 3c 4h 6c 8d Ts Qc 5h",
    "2h 3s 4d 5c 6h 8c Td Qs 3h 9d",
    "2s 3h 4c 5d 6s 8c Td Qs 3d 9h",
    "7h 8s 9d Tc Jh 2c 4d 6s Kc 3h",
    "7s 8h 9c Td Js 2c 4d 6s Kc 3h",
]
ANSWERS = ["%s %d" % (" ".join(d.split()[:5]), 999 - i) for i, d in enumerate(DEALS)]
MARKER = ".quillon-references"
# The table drawn as a page's canvas (--embedded): its window's title, and the canvas's origin
# in that window at the size it opens with.
PAGE_TITLE = "Joker Poker - Lumo Games - Browser"
PAGE_ORIGIN = (110, 74)
BET_ONE = (23, 317, 113, 336)  # the button on the canvas, right and bottom exclusive
SET_FILES = sorted(list(REFERENCE_FILES) + [MARKER])

# Colour, then a window-title change ended by BEL: planted in every kind of outside text.
EVIL = "\x1b[31mEVIL\x1b]0;T\x07"
EVIL_ESCAPED = "\\x1b[31mEVIL\\x1b]0;T\\x07"
# What the terminal picture of the cards writes itself: 24-bit colours and a reset.
CARD_PICTURE_ESCAPES = re.compile(rb"\x1b\[(?:38|48);2;\d{1,3};\d{1,3};\d{1,3}m|\x1b\[0m")


def tree(path):
    """Everything under path (or the file itself): names, kinds and every file's bytes."""
    if not os.path.isdir(path) or os.path.islink(path):
        return {".": kind_and_bytes(path)}
    found = {}
    for top, dirs, files in os.walk(path):
        for name in dirs + files:
            full = os.path.join(top, name)
            found[os.path.relpath(full, path)] = kind_and_bytes(full)
    return found


def kind_and_bytes(path):
    if os.path.islink(path):
        return ("link", os.readlink(path))
    if os.path.isdir(path):
        return ("folder", None)
    if not os.path.isfile(path):
        return ("other", None)
    with open(path, "rb") as f:
        return ("file", f.read())


def default_signals():
    """In the child: the default action for the signals a terminal sends, as in a login shell
    (a job started in the background inherits SIGINT ignored)."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


def assert_calibrated(test, r, refs, hands):
    """quillon-calibrate (the finished run r) played the ten DEALS with the ANSWERS, read the
    last of them back with the set it wrote to refs, and the table logged just those hands."""
    test.assertEqual(r.returncode, 0, r.stdout + r.stderr)
    lines = r.stdout.strip().splitlines()
    test.assertIn("at a bet of 1", lines[1])
    test.assertEqual(lines[-2], "read back with the new set: HandDealt=1, tokens 990, bet 1, "
                                "cards 7s 8h 9c Td Js")
    test.assertEqual(lines[-1], "after the draw: ReadyToDeal=1, bet 1")
    test.assertEqual(sorted(os.listdir(refs)), SET_FILES)
    with open(os.path.join(refs, MARKER)) as f:
        test.assertIn("Quillon reference pictures", f.read())
    # It played the ten preset hands at a bet of 1, holding nothing.
    test.assertEqual([h["bet"] for h in hands], [1] * 10)
    test.assertEqual([h["held"] for h in hands], [[0] * 5] * 10)
    test.assertEqual([" ".join(h["dealt"]) for h in hands], [d[:14] for d in DEALS])


class Output:
    """A program's standard output read as it comes, for a test that answers its questions."""

    def __init__(self, pipe):
        self.data = b""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(pipe,), daemon=True)
        self.thread.start()

    def _read(self, pipe):
        while True:
            chunk = os.read(pipe.fileno(), 65536)
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def text(self):
        with self.lock:
            return self.data.decode("utf-8", "replace")

    def wait_count(self, what, count, proc, timeout=120):
        def seen():
            if proc.poll() is not None and self.text().count(what) < count:
                raise AssertionError("quillon-calibrate ended (%s) before it printed %r:\n%s"
                                     % (proc.returncode, what, self.text()[-2000:]))
            return self.text().count(what) >= count
        wait_for("%d x %r" % (count, what), seen, timeout=timeout, interval=0.1)


class CalibrateTest(SessionCleanup, unittest.TestCase):
    def setUp(self):
        self.work = Workdir("quillon-e2e-cal-")
        self.desktop = Desktop(self.work.path).start()
        self.session = Session(self.desktop, BUILD_DIR, self.work.path)
        self.deals = self.write("deals.txt", DEALS)
        self.answers = self.write("answers.txt", ANSWERS)
        self.refs = os.path.join(self.work.path, "refs")

    def write(self, name, lines):
        path = os.path.join(self.work.path, name)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def calibrate(self, *args, timeout=600, env=None):
        argv = [find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs] + list(args)
        return subprocess.run(argv, env=env or self.desktop.env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)

    def start_page_table(self, *args):
        """The table drawn into its own top-level window as a page's canvas, with no window of
        the applet's class. Returns the canvas's origin on the screen."""
        argv = [find_binary(BUILD_DIR, "quillon-table"), "--hand-log", self.session.hand_log,
                "--embedded"] + list(args)
        self.session.table = self.desktop.spawn(argv, "table.log")
        wait_for("the table's window",
                 lambda: self.desktop.windows(name=PAGE_TITLE) or self.session._table_died(),
                 timeout=30)
        window = self.desktop.windows(name=PAGE_TITLE)[0]
        self.desktop.move_window(window, 70, 90)
        placed = []

        def settled():
            placed.append(self.desktop.window_geometry(window))
            return len(placed) > 2 and placed[-1] == placed[-2] and placed[-1][0] >= 70
        wait_for("the table's window at its place", settled, timeout=30, interval=0.2)
        x, y, _, _ = placed[-1]
        return x + PAGE_ORIGIN[0], y + PAGE_ORIGIN[1]

    def page_picture(self, origin):
        return self.desktop.screenshot().crop(origin[0], origin[1], 540, 350).rgb

    def calibrate_bytes(self, *args, timeout=120):
        """A run whose output is checked byte for byte; --out is among args."""
        argv = [find_binary(BUILD_DIR, "quillon-calibrate")] + list(args)
        return subprocess.run(argv, env=self.desktop.env, capture_output=True, timeout=timeout)

    def write_legacy_set(self, folder):
        """A set as written before the marker: the nine pictures alone."""
        os.makedirs(folder)
        for name in REFERENCE_FILES:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"an earlier picture")

    def assertPrintsEscaped(self, output, planted=True):
        """No raw control byte but the line break and the card picture's colours; the planted
        sequence appears only in its escaped form."""
        if planted:
            self.assertNotIn(EVIL.encode(), output)
            self.assertIn(EVIL_ESCAPED.encode(), output)
        rest = CARD_PICTURE_ESCAPES.sub(b"", output)
        raw = sorted({b for b in rest if (b < 0x20 and b != 0x0A) or b == 0x7F})
        self.assertEqual(raw, [], output[-3000:])
        text = rest.decode("utf-8")  # no byte that is not well-formed UTF-8
        self.assertEqual([c for c in text if 0x80 <= ord(c) <= 0x9F], [])

    def canvas_picture(self):
        x, y, w, h = self.session.canvas_area()
        return self.desktop.screenshot().crop(x, y, w, h).rgb

    def assertCalibrated(self, r):
        assert_calibrated(self, r, self.refs, self.session.hands())

    def test_PlayAnotherSkin(self):
        self.session.start_table("--art", ALT_ART, "--deals", self.deals, "--seed", "31")
        # With the compiled-in pictures the other skin is not recognised.
        self.session.start_assistant(settings={"PlaySpeed": 0})
        wait_for("the status Game not found",
                 lambda: window_shows(self.session, "status", "Game not found"), timeout=30,
                 interval=0.3)
        self.session.close_assistant()

        self.assertCalibrated(self.calibrate("--answers", self.answers))
        calibration_hands = len(self.session.hands())

        # quillon-watch reads beside the assistant while it plays with the new set.
        watch_log = os.path.join(self.work.path, "watch.log")
        watch = self.desktop.spawn([find_binary(BUILD_DIR, "quillon-watch"), "--references",
                                    self.refs, "--seconds", "900"], "watch.log")
        self.session.start_assistant(settings={"PlaySpeed": 300},
                                     extra_args=("--references", self.refs))
        self.session.press("START", timeout=60)
        self.session.wait_hands(calibration_hands + 10, timeout=600)
        self.session.press("STOP")
        watch.terminate()
        watch.wait(timeout=10)

        hands = self.session.hands()
        played = hands[calibration_hands:]
        self.assertGreaterEqual(len(played), 10)
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in played])
        for hand, wanted in zip(played, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))

        # Every dealt screen quillon-watch reported is a logged hand with the tokens shown
        # while it was dealt and its bet; it saw most hands (it samples, it may miss one).
        with open(watch_log) as f:
            text = f.read()
        origins = re.findall(r"quillon-watch: (\S+\.bmp) +(\S+)", text)
        self.assertEqual(dict(origins),
                         {name: os.path.join(self.refs, name) for name in REFERENCE_FILES})
        seen = re.findall(r"HandDealt +tokens (\d+)  bet (\d+)  hands \d+\n +cards +(.*?)\(",
                          text)
        self.assertTrue(seen, text)
        expected = {}
        for before, hand in zip(hands, hands[1:]):
            shown = before["tokens"] - hand["bet"]
            expected[" ".join(hand["dealt"])] = (shown, hand["bet"])
        matched = set()
        for tokens, bet, cards in seen:
            dealt = " ".join(c.rstrip("*") for c in cards.split())
            if dealt not in expected:
                # Only the hand still on the table when play stopped may be missing from the log.
                self.assertEqual(dealt, " ".join(c.rstrip("*") for c in seen[-1][2].split()),
                                 "watch read a hand the table never dealt: %s" % dealt)
                continue
            self.assertEqual((int(tokens), int(bet)), expected[dealt], dealt)
            matched.add(dealt)
        print("played %d hands with the calibrated set; quillon-watch read %d of them"
              % (len(played), len(matched)), file=sys.stderr)
        self.assertGreaterEqual(len(matched), 8, text)

    def test_StandardTableGivesTheCompiledInSet(self):
        # The table asks "Leave Game?" after every fourth hand; calibration stays and goes on.
        self.session.start_table("--deals", self.deals, "--leave-every", "4")
        # Over a set written before the marker: replaced whole, nothing of it left beside.
        self.write_legacy_set(self.refs)
        r = self.calibrate("--answers", self.answers)
        self.assertCalibrated(r)
        self.assertEqual([n for n in os.listdir(self.work.path) if n.startswith("refs")],
                         ["refs"])
        self.assertEqual(r.stdout.count('the game asks "Leave Game?": answering that we stay'), 2,
                         r.stdout)
        self.assertIsNone(self.session.table.poll(), "the table was left, not stayed at")
        for name, resource in REFERENCE_FILES.items():
            with open(os.path.join(self.refs, name), "rb") as f:
                made = f.read()
            with open(os.path.join(ROOT, "res", "bitmaps", "%d.bmp" % resource), "rb") as f:
                self.assertEqual(made, f.read(), name)

    def test_InteractiveQuestions(self):
        # A person at the terminal: asked for the cards only while a hand shows new marks,
        # for the count only while the field shows a new digit; a mistyped line is asked again.
        self.session.start_table("--art", ALT_ART, "--deals", self.deals)
        typed = ["2h 3s 4d 5c"]
        for i, deal in enumerate(DEALS):
            if i < 6:
                typed.append(" ".join(deal.split()[:5]))
            typed.append(str(999 - i))
        r = subprocess.run([find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs],
                           env=self.desktop.env, input="\n".join(typed) + "\n",
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        out = r.stdout
        self.assertIn('wants the five cards, e.g. "As Td 7c Jk 2h", not "2h 3s 4d 5c"; please '
                      "try again.", out)
        self.assertEqual(out.count("The five cards shown, left to right"), 7)
        self.assertEqual(out.count("The token count shown:"), 10)
        self.assertEqual(len(re.findall(r"\(enlarged: (\S+/hand-\d+\.png)\)", out)), 6)
        self.assertIn("hand 7: 2h 3s 4d 5c 6h, 993 tokens; still to see: digits 0 1 2", out)
        self.assertTrue(out.rstrip().endswith("after the draw: ReadyToDeal=1, bet 1"), out[-300:])
        self.assertEqual(sorted(os.listdir(self.refs)), SET_FILES)
        # The pictures shown were temporary files, removed at the end.
        for png in re.findall(r"\(enlarged: (\S+)\)", out):
            self.assertFalse(os.path.exists(png), png)

    def test_PageBetOneAtThenPlayTenHandsAsAdvised(self):
        # The other skin drawn as a page's canvas: a point inside BET ONE is all it is told.
        origin = self.start_page_table("--art", ALT_ART, "--deals", self.deals, "--seed", "31")
        pointer = self.desktop.pointer()
        point = (origin[0] + BET_ONE[0] + 61, origin[1] + BET_ONE[1] + 4)
        r = self.calibrate("--answers", self.answers, "--bet-one-at", "%d,%d" % point)
        self.assertCalibrated(r)
        self.assertIn('("%s") at canvas origin %d,%d after ' % ((PAGE_TITLE,) + PAGE_ORIGIN),
                      r.stdout)
        self.assertEqual(self.desktop.pointer(), pointer, "the pointer was not put back")
        calibration_hands = len(self.session.hands())

        settings = self.write("play.ini", ["[SPEED]", "PlaySpeed:=100"])
        play = subprocess.run([find_binary(BUILD_DIR, "quillon-play"), "--settings", settings,
                               "--references", self.refs, "--hands", "10", "--history", "none"],
                              env=self.desktop.env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=600)
        self.assertEqual(play.returncode, 0, play.stdout + play.stderr)
        self.assertIn("stopped after 10 hands", play.stdout)
        played = self.session.hands()[calibration_hands:]
        self.assertEqual(len(played), 10, play.stdout)
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in played])
        for hand, wanted in zip(played, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))
        # Without the set the same game is not found: the set is what made it playable.
        watch = subprocess.run([find_binary(BUILD_DIR, "quillon-watch"), "--seconds", "2",
                                "--references", os.path.join(self.work.path, "none"),
                                "--history", "none"],
                               env=self.desktop.env, capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=60)
        self.assertIn("NoGame", watch.stdout)
        self.assertNotIn("found by picture", watch.stdout)

    def test_PagePointedAtWithTheMouse(self):
        # No window of the applet's class and no point given: the person points at BET ONE
        # and presses Enter.
        origin = self.start_page_table("--art", ALT_ART, "--deals", self.deals)
        point = (origin[0] + BET_ONE[0] + 2, origin[1] + BET_ONE[1] + 17)
        self.desktop.move_pointer(*point)
        proc = subprocess.Popen([find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs,
                                 "--answers", self.answers], env=self.desktop.env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            out = Output(proc.stdout)
            out.wait_count("then press Enter", 1, proc)
            self.assertEqual(self.session.hands(), [])
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            proc.wait(timeout=600)
            err = proc.stderr.read().decode()
        finally:
            if proc.poll() is None:
                proc.kill()
        out.thread.join(timeout=10)
        r = types.SimpleNamespace(returncode=proc.returncode, stdout=out.text(), stderr=err)
        self.assertCalibrated(r)
        self.assertIn("the pointer is at %d,%d\n" % point, r.stdout)
        self.assertIn("at canvas origin %d,%d after " % PAGE_ORIGIN, r.stdout)
        self.assertEqual(self.desktop.pointer(), point)

    def test_PageBadPointsWriteNothing(self):
        # Points that are not on BET ONE: a clear message and status, nothing written, and no
        # bet placed on the game.
        origin = self.start_page_table("--art", ALT_ART, "--deals", self.deals)
        shown = self.page_picture(origin)
        cases = [
            (("--bet-one-at", "5000,10"), 2, "--bet-one-at 5000,10 is off the screen ("),
            (("--bet-one-at", "12;40"), 2, "--bet-one-at wants a screen point X,Y"),
            (("--bet-one-at", "%d,%d" % (origin[0] + 60, origin[1] + 100)), 1,
             "cannot show the game with its BET ONE button there"),
            # On the page just left of the canvas: clicked, and nothing happens.
            (("--bet-one-at", "%d,%d" % (origin[0] - 20, origin[1] + 325)), 1,
             "the game did not react to a click at"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                r = self.calibrate("--answers", self.answers, *args, timeout=120)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)
                if status == 1:
                    self.assertIn("Nothing was written.", r.stderr)
                self.assertFalse(os.path.exists(self.refs))
                self.assertEqual(self.session.hands(), [])
                self.assertEqual(self.page_picture(origin), shown, "the game was changed")

    def test_NoGameWritesNothing(self):
        r = self.calibrate("--answers", self.answers, timeout=120)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no game window (a window of class SunAwtCanvas) is open", r.stderr)
        self.assertIn("Nothing was written.", r.stderr)
        self.assertFalse(os.path.exists(self.refs))
        bad = subprocess.run([find_binary(BUILD_DIR, "quillon-calibrate"), "--bogus"],
                             env=self.desktop.env, capture_output=True, text=True)
        self.assertEqual(bad.returncode, 2)
        self.assertIn("unknown option '--bogus'", bad.stderr)


    def test_RefusesAFolderItDidNotWrite(self):
        # Each refused before the display is opened: the table's screen, the pointer and the
        # hand log show that nothing was clicked, and every byte of the folder is still there.
        self.session.start_table("--art", ALT_ART, "--deals", self.deals)
        canvas, pointer = self.canvas_picture(), self.desktop.pointer()
        own = os.path.join(self.work.path, "own")
        os.makedirs(os.path.join(own, "photos", "2024"))
        with open(os.path.join(own, "photos", "2024", "img.jpg"), "wb") as f:
            f.write(b"\xff\xd8\xff\xe0 a photo")
        with open(os.path.join(own, "thesis.odt"), "wb") as f:
            f.write(b"four years of work")
        letter = self.write("letter.txt", ["a letter"])
        fifo = os.path.join(self.work.path, "fifo")
        os.mkfifo(fifo)
        link = os.path.join(self.work.path, "link")
        os.symlink(own, link)
        extra = os.path.join(self.work.path, "extra")
        self.write_legacy_set(extra)
        with open(os.path.join(extra, "notes.txt"), "w") as f:
            f.write("which card was which")
        # The default folder, when it holds the person's files too.
        data_home = os.path.join(self.work.path, "data")
        default = os.path.join(data_home, "quillon", "references")
        os.makedirs(os.path.join(default, "photos"))
        env = dict(self.desktop.env, XDG_DATA_HOME=data_home)
        not_ours = ", so it is not a reference set Quillon wrote"
        cases = [  # --out, or None for the default folder; the path shown; why
            (own, own, 'it holds a folder "photos" and 1 more entry' + not_ours),
            (letter, letter, "it is a file, not a folder"),
            (fifo, fifo, "it is a FIFO, not a folder"),
            (link, link, "it is a symbolic link, not a folder"),
            (extra, extra, 'it holds "notes.txt"' + not_ours),
            (None, default, 'it holds a folder "photos"' + not_ours),
        ]
        for out, shown, why in cases:
            with self.subTest(path=os.path.basename(shown)):
                before = tree(shown)
                argv = [find_binary(BUILD_DIR, "quillon-calibrate"), "--answers", self.answers]
                if out:
                    argv += ["--out", out]
                r = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertEqual(r.stderr, "quillon-calibrate: will not write the set to %s: %s; "
                                 "name a new or empty folder with --out\n" % (shown, why))
                self.assertEqual(r.stdout, "")
                self.assertEqual(tree(shown), before)
        self.assertEqual(self.session.hands(), [])
        self.assertEqual(self.desktop.pointer(), pointer)
        self.assertEqual(self.canvas_picture(), canvas, "the table's screen changed")

    def test_AnswersFileRefusedBeforeTheDisplayOpens(self):
        # The display named does not exist: a refusal with status 2 shows that the file was
        # read (or refused) before any attempt to open it. Each run has a deadline; a FIFO
        # without a writer must not hang.
        folder = os.path.join(self.work.path, "answers-folder")
        os.makedirs(folder)
        fifo = os.path.join(self.work.path, "answers.fifo")
        os.mkfifo(fifo)
        sparse = os.path.join(self.work.path, "sparse.txt")
        with open(sparse, "wb") as f:
            f.truncate(100 * 1024 * 1024)
        nul = os.path.join(self.work.path, "nul.txt")
        with open(nul, "wb") as f:
            f.write(("\n".join(ANSWERS[:2]) + "\nAs Td\0 7c\n").encode())
        cases = [
            (fifo, "is not a regular file"),
            ("/dev/zero", "is not a regular file"),
            (folder, "is a directory"),
            (sparse, "is larger than 1048576 bytes"),
            (nul, ": line 3: holds a NUL byte, so it is not a text file"),
            (os.path.join(self.work.path, "missing.txt"), "does not exist"),
        ]
        for path, why in cases:
            with self.subTest(path=os.path.basename(path)):
                r = self.calibrate("--display", ":4242", "--answers", path, timeout=30)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr, "quillon-calibrate: the answers file %s%s\n"
                                 % (path, why if why.startswith(":") else " " + why))
                self.assertEqual(r.stdout, "")
        self.assertFalse(os.path.exists(self.refs))

    def test_PrintsOutsideTextEscaped(self):
        # The planted sequence in the display name, the answers file's name, the folder's
        # name (on standard output) and a binary answers line: shown escaped, never raw.
        self.session.start_table("--art", ALT_ART, "--deals", self.deals)
        display = self.calibrate_bytes("--display", EVIL, "--out", self.refs, "--answers",
                                       self.answers)
        self.assertEqual(display.returncode, 1)
        self.assertIn(b"cannot connect to the X display " + EVIL_ESCAPED.encode(),
                      display.stderr)
        self.assertPrintsEscaped(display.stdout + display.stderr)

        path = self.calibrate_bytes("--out", self.refs, "--answers",
                                    os.path.join(self.work.path, EVIL))
        self.assertEqual(path.returncode, 2)
        self.assertPrintsEscaped(path.stdout + path.stderr)

        # A line of binary bytes, long enough to flood a terminal: quoted clipped.
        binary = os.path.join(self.work.path, "binary.txt")
        with open(binary, "wb") as f:
            line = b"As Td " + EVIL.encode() + b"\xff\x9b\xc2\x9b" + b"x" * 900000 + b" 999"
            f.write(line + b"\n")
        out = "/nonexistent/" + EVIL
        played = self.calibrate_bytes("--out", out, "--answers", binary)
        self.assertEqual(played.returncode, 1, played.stderr[-2000:])
        self.assertIn(b"the set goes to /nonexistent/" + EVIL_ESCAPED.encode() + b"\n",
                      played.stdout)
        self.assertIn(b"answers line 1 (hand 1): wants five cards and the token count",
                      played.stderr)
        self.assertIn(b"... (%d bytes)" % len(line), played.stderr)
        self.assertLess(len(played.stderr), 1000)
        self.assertPrintsEscaped(played.stdout + played.stderr)
        self.assertIn(b"\\xff\\x9b\\xc2\\x9b", played.stderr)
        self.assertFalse(os.path.exists("/nonexistent"))

    def test_BomAnswersAndAFolderChangedDuringPlay(self):
        # An answers file saved by a Windows editor (byte-order mark, CRLF) is read as any
        # other. The folder holds an earlier set when play starts; a file of the person's
        # appears in it while the hands are dealt: at the end it is not replaced after all.
        self.session.start_table("--art", ALT_ART, "--deals", self.deals)
        with open(self.answers, "wb") as f:
            f.write(b"\xef\xbb\xbf" + "".join(a + "\r\n" for a in ANSWERS).encode())
        self.write_legacy_set(self.refs)
        proc = subprocess.Popen(
            [find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs, "--answers",
             self.answers], env=self.desktop.env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            out = Output(proc.stdout)
            out.wait_count("hand 1: ", 1, proc)
            with open(os.path.join(self.refs, "notes.txt"), "w") as f:
                f.write("written while it played")
            proc.wait(timeout=300)
            err = proc.stderr.read().decode()
        finally:
            if proc.poll() is None:
                proc.kill()
        self.assertEqual(proc.returncode, 2, err)
        out.thread.join(timeout=10)
        self.assertIn("hand 10: 7s 8h 9c Td Js, 990 tokens; everything seen", out.text())
        self.assertEqual(len(self.session.hands()), 10)
        self.assertEqual(err, "quillon-calibrate: will not write the set to %s: it holds "
                              "\"notes.txt\", so it is not a reference set Quillon wrote; name a "
                              "new or empty folder with --out\nNothing was written.\n" % self.refs)
        self.assertEqual(sorted(os.listdir(self.refs)), sorted(list(REFERENCE_FILES) +
                                                               ["notes.txt"]))
        for name in REFERENCE_FILES:
            with open(os.path.join(self.refs, name), "rb") as f:
                self.assertEqual(f.read(), b"an earlier picture", name)
        self.assertEqual([n for n in os.listdir(self.work.path) if n.startswith("refs")],
                         ["refs"])

    def test_SignalAtAQuestionLeavesNoPictures(self):
        # Interactive: at the first question its picture is in the temporary folder; a signal
        # then ends the program as that signal does, with the pictures and their folder gone.
        # The first run also types a line with the planted sequence and one far too long.
        tmp = os.path.join(self.work.path, "tmp")
        os.makedirs(tmp)
        env = dict(self.desktop.env, TMPDIR=tmp)
        # A display that cannot be opened: no question was asked, so no folder was made.
        r = subprocess.run([find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs,
                            "--display", ":4242"], env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(os.listdir(tmp), [])
        prompt = "The five cards shown, left to right"
        for number, sig in enumerate((signal.SIGINT, signal.SIGTERM, signal.SIGHUP)):
            with self.subTest(signal=sig.name):
                # A fresh table each time: the last run left a hand dealt.
                self.session.stop_table()
                self.session.start_table("--art", ALT_ART, "--deals", self.deals)
                proc = subprocess.Popen([find_binary(BUILD_DIR, "quillon-calibrate"), "--out",
                                         self.refs], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=default_signals)
                try:
                    out = Output(proc.stdout)
                    out.wait_count(prompt, 1, proc)
                    folders = [n for n in os.listdir(tmp) if n.startswith("quillon-calibrate-")]
                    self.assertEqual(len(folders), 1, os.listdir(tmp))
                    self.assertEqual(os.listdir(os.path.join(tmp, folders[0])), ["hand-1.png"])
                    if number == 0:
                        proc.stdin.write(("2h 3s " + EVIL + "\n").encode())
                        proc.stdin.flush()
                        out.wait_count(prompt, 2, proc)
                        proc.stdin.write(b"As" + b" " * 100000 + b"Td\n")
                        proc.stdin.flush()
                        out.wait_count(prompt, 3, proc)
                    proc.send_signal(sig)
                    proc.wait(timeout=30)
                    err = proc.stderr.read()
                finally:
                    if proc.poll() is None:
                        proc.kill()
                out.thread.join(timeout=10)
                self.assertEqual(proc.returncode, -sig, err)
                self.assertEqual(os.listdir(tmp), [])
                self.assertFalse(os.path.exists(self.refs))
                if number == 0:
                    text = out.text()
                    self.assertIn("  wants the five cards, e.g. \"As Td 7c Jk 2h\", not \"2h 3s %s"
                                  "\"; please try again.\n" % EVIL_ESCAPED, text)
                    self.assertIn("  that answer is longer than 4096 bytes; please try again.\n",
                                  text)
                    self.assertPrintsEscaped(out.data + err)

def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
