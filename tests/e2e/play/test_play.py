#!/usr/bin/env python3
"""End-to-end play: the practice table and the assistant as separate processes on a private
Xvfb + fluxbox desktop. START and STOP are pressed with XTest clicks found by their pictures;
checks read the table's hand log and the assistant's window pixels.

    test_play.py --build-dir BUILD [unittest arguments]
"""

import argparse
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quillon_e2e import Desktop, Workdir, hold_advice, wait_for  # noqa: E402
from session import SessionCleanup, Session, find_binary, window_shows  # noqa: E402

BUILD_DIR = None
FAST = {"PlaySpeed": 0}  # the monitor's shortest pause (100 ms) between commands


class PlayTest(SessionCleanup, unittest.TestCase):
    def setUp(self):
        self.work = Workdir("quillon-e2e-")
        self.desktop = Desktop(self.work.path).start()
        self.session = Session(self.desktop, BUILD_DIR, self.work.path)

    # --- checks ---
    def assertHoldsFollowAdvice(self, hands):
        advice = hold_advice(find_binary(BUILD_DIR, "quillon-hold"), [h["dealt"] for h in hands])
        for hand, wanted in zip(hands, advice):
            held = "".join(str(v) for v in hand["held"])
            self.assertEqual(held, wanted, "hand %d dealt %s" % (hand["hand"], hand["dealt"]))

    def assertWindowShows(self, field, text, timeout=30):
        wait_for("the window to show %r" % text,
                 lambda: window_shows(self.session, field, text), timeout=timeout, interval=0.3)

    def start_playing(self, table_args=(), settings=None):
        self.session.start_table(*table_args)
        self.session.start_assistant(settings=settings)
        self.session.press("START", timeout=60)

    # --- cases ---
    def test_AutoplayDefaults(self):
        self.start_playing(("--seed", "11"))
        self.session.wait_hands(20, timeout=600)
        self.session.press("STOP")
        hands = self.session.hands()
        self.assertGreaterEqual(len(hands), 20)
        self.assertHoldsFollowAdvice(hands)
        self.assertEqual({h["bet"] for h in hands}, {5})
        # The STATS panel counts the same hands as the table's log once play has settled.
        wait_for("the STATS hand count to match the log",
                 lambda: window_shows(self.session, "hands",
                                      "Hands: %d" % len(self.session.hands())),
                 timeout=30, interval=0.3)

    def test_FixedAndRandomBets(self):
        self.start_playing(("--seed", "12"), settings=dict(FAST, BetValue=3))
        self.session.wait_hands(5, timeout=300)
        self.session.press("STOP")
        self.assertEqual({h["bet"] for h in self.session.hands()}, {3})
        self.session.stop()

        self.session.hand_log = os.path.join(self.work.path, "random.jsonl")
        self.start_playing(("--seed", "13"), settings=dict(FAST, BetValue=0))
        self.session.wait_hands(10, timeout=300)
        self.session.press("STOP")
        bets = [h["bet"] for h in self.session.hands()]
        # The random bet starts at 1 and is redrawn, 1 to 5, for every dealt hand.
        self.assertEqual(bets[0], 1)
        self.assertTrue(set(bets) <= {1, 2, 3, 4, 5}, bets)
        self.assertGreater(len(set(bets)), 1, bets)

    def test_LeaveGameDialog(self):
        self.start_playing(("--seed", "14", "--leave-every", "4"))
        dialogs = set()

        def nine_hands_watching_dialogs():
            dialogs.update(self.desktop.windows(name="^Leave Game\\?$"))
            return len(self.session.hands()) >= 9 or self.session._check_alive()

        wait_for("nine hands", nine_hands_watching_dialogs, timeout=600, interval=0.1)
        hands = self.session.hands()
        self.assertEqual([h["hand"] for h in hands[:9]], list(range(1, 10)))
        self.assertGreaterEqual(len(dialogs), 2, "the dialog was seen after hands 4 and 8")
        self.assertIsNone(self.session.table.poll(), "the table was left, not stayed at")
        self.assertHoldsFollowAdvice(hands)

    def test_MouseMovesPausePlay(self):
        self.start_playing(("--seed", "15"), settings=FAST)
        self.session.wait_hands(2, timeout=300)
        tx, ty, tw, th = self.session.canvas_area()

        def table_picture():
            shot = self.desktop.screenshot()
            return shot.crop(max(0, tx), max(0, ty), tw, th).rgb

        # The user moves the mouse every 50 ms for 3 s, away from both windows. A command
        # already queued may still land at the very start; after one second nothing may.
        motion = self.desktop.start_mouse_motion(3.0)
        start = time.monotonic()
        time.sleep(1.0)
        before, count_before = table_picture(), len(self.session.hands())
        while time.monotonic() - start < 2.7:
            time.sleep(0.05)
        after, count_after = table_picture(), len(self.session.hands())
        self.assertIsNone(motion.poll(), "the mouse was still moving at the second picture")
        motion.wait()
        self.assertEqual(count_before, count_after)
        self.assertTrue(before == after, "the table changed while the mouse was moving")
        # Once the mouse rests, play resumes.
        self.session.wait_hands(count_after + 2, timeout=120)

    def test_FunTable(self):
        self.start_playing(("--seed", "16", "--fun"), settings=FAST)
        self.session.wait_hands(1, timeout=300)
        self.assertWindowShows("tokens", "Tokens: N/A")
        self.assertWindowShows("best", "Best: N/A")

    def test_ShiftedTable(self):
        self.start_playing(("--seed", "17", "--shift-left"), settings=FAST)
        self.session.wait_hands(8, timeout=400)
        self.session.press("STOP")
        hands = self.session.hands()
        self.assertHoldsFollowAdvice(hands)
        self.assertEqual({h["bet"] for h in hands}, {5})

    def test_TableRestartedMidHand(self):
        # The first hand is a full house, so the assistant holds all five cards one click at
        # a time; at a slow pace the first HELD mark shows that the assistant has seen the
        # dealt hand, and the table is stopped while the other holds are still to come.
        deals = os.path.join(self.work.path, "deals.txt")
        with open(deals, "w") as f:
            f.write("Kh Kd 5s 5c Jk 2c 3c 4c 6c 7c\n")
        self.start_playing(("--seed", "18", "--deals", deals), settings={"PlaySpeed": 1500})
        wait_for("the assistant to hold a card", lambda: self.session.canvas_shows(303),
                 timeout=120, interval=0.2)
        self.session.table.send_signal(signal.SIGKILL)
        self.session.table.wait()
        self.assertEqual(self.session.hands(), [], "the hand was not finished")
        self.assertWindowShows("status", "Game not found")
        self.assertIsNone(self.session.assistant.poll(), "the assistant kept running")

        self.session.start_table("--seed", "19",
                                 hand_log=os.path.join(self.work.path, "second.jsonl"))
        self.session.wait_hands(1, timeout=300)
        self.session.press("STOP")
        # The interrupted hand counts once, when the game is found again.
        wait_for("the STATS hand count to include the interrupted hand once",
                 lambda: window_shows(self.session, "hands",
                                      "Hands: %d" % (1 + len(self.session.hands()))),
                 timeout=30, interval=0.3)


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
