#!/usr/bin/env python3
"""End-to-end calibration: the practice table drawn in another skin (sim/art-alt) with preset
deals, quillon-calibrate building a reference set from it on a private Xvfb + fluxbox
desktop, then quillon and quillon-watch playing and reading that skin with the set.

    test_calibrate.py --build-dir BUILD [unittest arguments]
"""

import argparse
import os
import re
import subprocess
import sys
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

    def calibrate(self, *args, timeout=600):
        argv = [find_binary(BUILD_DIR, "quillon-calibrate"), "--out", self.refs] + list(args)
        return subprocess.run(argv, env=self.desktop.env, capture_output=True, text=True,
                              timeout=timeout)

    def assertCalibrated(self, r):
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        lines = r.stdout.strip().splitlines()
        self.assertIn("at a bet of 1", lines[1])
        self.assertEqual(lines[-2], "read back with the new set: HandDealt=1, tokens 990, bet 1, "
                                    "cards 7s 8h 9c Td Js")
        self.assertEqual(lines[-1], "after the draw: ReadyToDeal=1, bet 1")
        self.assertEqual(sorted(os.listdir(self.refs)), sorted(REFERENCE_FILES))
        # It played the ten preset hands at a bet of 1, holding nothing.
        hands = self.session.hands()
        self.assertEqual([h["bet"] for h in hands], [1] * 10)
        self.assertEqual([h["held"] for h in hands], [[0] * 5] * 10)
        self.assertEqual([" ".join(h["dealt"]) for h in hands], [d[:14] for d in DEALS])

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
        r = self.calibrate("--answers", self.answers)
        self.assertCalibrated(r)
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
        self.assertEqual(sorted(os.listdir(self.refs)), sorted(REFERENCE_FILES))
        # The pictures shown were temporary files, removed at the end.
        for png in re.findall(r"\(enlarged: (\S+)\)", out):
            self.assertFalse(os.path.exists(png), png)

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


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
