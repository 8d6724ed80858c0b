#!/usr/bin/env python3
"""The assistant window's hand history and coach, end to end: the practice table and quillon
as separate programs on a private Xvfb + fluxbox desktop, the hands played by a scripted
person (XTest clicks on the table) or by autoplay, the history read back with SQLite and
compared with the table's own hand log and with quillon-hold's values.

    test_history.py --build-dir BUILD [unittest arguments]
"""

import argparse
import os
import signal
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quillon_e2e import Desktop, E2EError, Workdir, read_hand_log, wait_for  # noqa: E402
from session import (SessionCleanup, Session, find_binary, reference_picture,  # noqa: E402
                     window_shows)

BUILD_DIR = None
BEST_FAST = {"PlaySpeed": 0, "Strategy": "best"}

# Canvas click targets (monitor/CanvasLayout.h): centres of the buttons and the cards.
BET_MAX = (195, 326)
DEAL_DRAW = (341, 326)
CARD_X = [15 + 75 * i + 35 for i in range(5)]
CARD_Y = 208
DRAW_ON_TABLE = 297     # the table's DRAW button
DEAL_IN_WINDOW = 301    # the DISPLAY panel's pictures
DRAW_IN_WINDOW = 298
ARROW_RED = (255, 0, 0)

# Twelve deals (five cards, then the five drawn in their order), each with something worth
# holding. The person holds the best hold on some and nothing on the others.
DEALS = [
    "Kd Qd Jd 7h 2c 3s 4s 5s 6s 8s",
    "As Ah 9c 4d 2s 3c 5d 6h 7c 8d",
    "Jk 5c 9h 2d Ks 3s 4h 6d 7s 8h",
    "Th Jh Qh Kh 3c 2s 4d 5d 6c 7d",
    "8s 8c 8d 2h 5c 3h 4c 6s 7h 9d",
    "Qs Qc 4h 9d 2c 3d 5h 6c 7d 8c",
    "Ac Kc Qc 5s 3h 2d 4s 6h 7s 8d",
    "Jk Jh 4c 9s 6d 2c 3h 5s 7c 8h",
    "9h Th Jh Qh 2s 3c 4d 5c 6s 7d",
    "Kc Kh 7d 7s 3c 2d 4h 5s 6c 8c",
    "Ad Kd 3c 9s 5h 2h 4c 6d 7h 8s",
    "Js Jd 6c 2h 9c 3s 4d 5c 7s 8d",
]
MISTAKES = {0, 2, 3, 6, 9, 11}  # the hands the person holds nothing on


def hold_values(hold_tool, cards):
    """Every hold of `cards` with its expected payout per coin at five coins, by quillon-hold
    --ev, and the best hold."""
    r = subprocess.run([hold_tool, "--ev"] + cards.split(), capture_output=True, text=True)
    if r.returncode != 0:
        raise E2EError("quillon-hold failed: %s" % r.stderr.strip())
    values, best = {}, None
    for line in r.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2 and len(fields[0]) == 5 and set(fields[0]) <= {"0", "1"}:
            values[fields[0]] = float(fields[1])
            if "<- best" in line:
                best = fields[0]
    return values, best


def held_cards(cards, marks):
    held = [c for c, m in zip(cards.split(), marks) if m == "1"]
    return " ".join(held) if held else "nothing"


def query(path, sql):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        return db.execute(sql).fetchall()
    finally:
        db.close()


class HistoryTest(SessionCleanup, unittest.TestCase):
    def setUp(self):
        self.work = Workdir("quillon-history-e2e-")
        self.desktop = Desktop(self.work.path).start()
        self.session = Session(self.desktop, BUILD_DIR, self.work.path)
        self.history = os.path.join(self.work.path, "history.sqlite")

    # --- the person at the table ---
    def click_canvas(self, point):
        x, y, _w, _h = self.session.canvas_area()
        self.desktop.click(x + point[0], y + point[1])

    def window_region(self):
        return self.session.assistant_region(self.desktop.screenshot())[0]

    def face_origin(self):
        """Where the face's (0, 0) is in the window region, from the DEAL picture that the
        DISPLAY panel centres at row 140."""
        pic = reference_picture(DEAL_IN_WINDOW)

        def find():
            hits = self.window_region().find(pic)
            return hits[0] if hits else None
        x, y = wait_for("the DEAL picture in the window", find, timeout=60, interval=0.2)
        return x - (227 - pic.width) // 2, y - 140

    def arrows_over_cards(self, origin):
        """True when the DISPLAY panel shows a hint arrow over a card: the window shows a
        dealt hand."""
        region = self.window_region()
        ox, oy = origin
        return any(region.pixel(ox + x, oy + y) == ARROW_RED
                   for y in range(30, 51) for x in range(0, 227))

    def play_hand(self, index, hold, origin):
        self.click_canvas(DEAL_DRAW)
        wait_for("the table to deal hand %d" % (index + 1),
                 lambda: self.session.canvas_shows(DRAW_ON_TABLE), timeout=30, interval=0.1)
        for position, mark in enumerate(hold):
            if mark == "1":
                self.click_canvas((CARD_X[position], CARD_Y))
        if "1" in hold:
            # In best mode the DISPLAY panel shows its DRAW picture once the window has read
            # every HELD mark and they are the best hold's.
            pic = reference_picture(DRAW_IN_WINDOW)
            wait_for("the window to see the holds of hand %d" % (index + 1),
                     lambda: self.window_region().find(pic), timeout=30, interval=0.1)
        else:
            wait_for("the window to see hand %d dealt" % (index + 1),
                     lambda: self.arrows_over_cards(origin), timeout=30, interval=0.1)
        self.click_canvas(DEAL_DRAW)
        self.session.wait_hands(index + 1, timeout=30)

    def assertWindowShows(self, field, text, timeout=30):
        wait_for("the window to show %r" % text,
                 lambda: window_shows(self.session, field, text), timeout=timeout,
                 interval=0.2)

    def assertHandsAsLogged(self, rows, logged, chooser):
        self.assertEqual(len(rows), len(logged))
        for row, hand in zip(rows, logged):
            where = "hand %d" % hand["hand"]
            self.assertEqual(row["complete"], 1, where)
            self.assertEqual(row["dealt"], " ".join(hand["dealt"]), where)
            self.assertEqual(row["held"], "".join(str(m) for m in hand["held"]), where)
            self.assertEqual(row["final"], " ".join(hand["final"]), where)
            self.assertEqual(row["payout"], hand["payout"], where)
            self.assertEqual(row["bet"], hand["bet"], where)
            self.assertEqual(row["chooser"], chooser, where)

    def hands_of(self, session_id):
        db = sqlite3.connect("file:%s?mode=ro" % self.history, uri=True)
        db.row_factory = sqlite3.Row
        try:
            return [dict(r) for r in db.execute(
                "SELECT * FROM hands WHERE session_id = ? ORDER BY id", (session_id,))]
        finally:
            db.close()

    def start_autoplay(self, table_args, settings=BEST_FAST):
        self.session.start_table(*table_args)
        self.session.start_assistant(settings=settings,
                                     extra_args=["--history", self.history])
        self.session.press("START", timeout=60)

    # --- cases ---
    def test_PersonWatchedAndCoached(self):
        deals = os.path.join(self.work.path, "deals.txt")
        with open(deals, "w") as f:
            f.write("\n".join(DEALS) + "\n")
        hold_tool = find_binary(BUILD_DIR, "quillon-hold")
        expected = [hold_values(hold_tool, " ".join(d.split()[:5])) for d in DEALS]
        for i, (_values, best) in enumerate(expected):
            self.assertNotEqual(best, "00000", "deal %d has something worth holding" % i)

        self.session.start_table("--seed", "31", "--deals", deals)
        self.session.start_assistant(settings={"Strategy": "best"},
                                     extra_args=["--history", self.history])
        self.click_canvas(BET_MAX)
        origin = self.face_origin()
        self.assertFalse(self.arrows_over_cards(origin), "no red above the cards before a deal")

        mistakes, total = 0, 0.0
        for i, deal in enumerate(DEALS):
            values, best = expected[i]
            hold = "00000" if i in MISTAKES else best
            self.play_hand(i, hold, origin)
            if i not in MISTAKES:
                continue
            cost = (values[best] - values[hold]) * 5
            mistakes += 1
            total += cost
            dealt = " ".join(deal.split()[:5])
            # The note stays until the next deal: read it before dealing again.
            self.assertWindowShows("coach2", "Best was " + held_cards(dealt, best))
            self.assertWindowShows("coach3", "Cost %.2f tokens" % cost)
            self.assertWindowShows("mistakes", "Mistakes: %d (%.2f)" % (mistakes, total))
            shots = os.environ.get("QUILLON_E2E_SHOT_DIR")
            if shots and i == 0:
                self.desktop.screenshot(os.path.join(shots, "coach.png"))
        self.session.close_assistant()
        self.assertEqual(self.session.assistant.returncode, 0)

        self.assertEqual(query(self.history, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(query(self.history, "SELECT id, program, strategy, pay_table,"
                               " ended IS NOT NULL FROM sessions"),
                         [(1, "quillon", "best", "full-pay", 1)])
        rows = self.hands_of(1)
        logged = self.session.hands()
        self.assertEqual(len(logged), 12)
        self.assertHandsAsLogged(rows, logged, "person")
        for i, row in enumerate(rows):
            values, best = expected[i]
            self.assertEqual(row["best_hold"], best, "hand %d" % (i + 1))
            if i in MISTAKES:
                self.assertAlmostEqual(row["cost"], (values[best] - values["00000"]) * 5,
                                       delta=1e-4, msg="hand %d" % (i + 1))
            else:
                self.assertEqual(row["cost"], 0.0, "hand %d" % (i + 1))

    def test_CoachInTheStatusStripAndABadHistoryFile(self):
        # The history named is not a database: one message on stderr and one in the window,
        # the file untouched, and the coach still judges the hands.
        notes = os.path.join(self.work.path, "notes.txt")
        with open(notes, "wb") as f:
            f.write(b"my own notes\n")
        deals = os.path.join(self.work.path, "deals.txt")
        with open(deals, "w") as f:
            f.write(DEALS[0] + "\n" + DEALS[1] + "\n")
        dealt = " ".join(DEALS[0].split()[:5])
        values, best = hold_values(find_binary(BUILD_DIR, "quillon-hold"), dealt)

        self.session.start_table("--seed", "36", "--deals", deals)
        self.session.start_assistant(settings={"Strategy": "best", "Show": "status"},
                                     extra_args=["--history", notes])
        # The window's message, beside it and not modal: read, then put away.
        box = wait_for("the hand history's message box",
                       lambda: self.desktop.windows(name="^Quillon$"), timeout=30)[0]
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(box), "key", "Return"])
        wait_for("the message box to close", lambda: not self.desktop.windows(name="^Quillon$"),
                 timeout=30)
        self.click_canvas(BET_MAX)
        origin = self.face_origin()
        self.play_hand(0, "00000", origin)
        cost = (values[best] - values["00000"]) * 5
        self.assertWindowShows("status", "Best %s, cost %.2f" % (held_cards(dealt, best), cost))
        self.assertWindowShows("mistakes", "Mistakes: 1 (%.2f)" % cost)
        shots = os.environ.get("QUILLON_E2E_SHOT_DIR")
        if shots:
            self.desktop.screenshot(os.path.join(shots, "status.png"))
        # The next deal retires the note: the status strip says what it said before.
        self.click_canvas(DEAL_DRAW)
        self.assertWindowShows("status", "Monitoring game")
        self.assertEqual(self.desktop.windows(name="^Quillon$"), [], "told once")
        self.session.close_assistant()
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), b"my own notes\n")
        self.assertNotIn("notes.txt-journal", os.listdir(self.work.path))
        with open(os.path.join(self.work.path, "quillon.log")) as f:
            log = f.read()
        self.assertEqual(log.count("quillon: the hand history"), 1, log)
        self.assertIn(notes, log)

    def test_AutoplayRecordsItsOwnHands(self):
        self.start_autoplay(("--seed", "32"))
        self.session.wait_hands(20, timeout=600)
        self.session.press("STOP")
        self.session.close_assistant()
        logged = self.session.hands()
        rows = self.hands_of(1)
        self.assertEqual(query(self.history, "SELECT program, strategy, play_speed_ms,"
                               " ended IS NOT NULL FROM sessions"),
                         [("quillon", "best", 0, 1)])
        # STOP may come while a hand is dealt; that hand is recorded unfinished, last.
        complete = [r for r in rows if r["complete"]]
        self.assertGreaterEqual(len(complete), 20)
        self.assertTrue(all(r["complete"] for r in rows[:len(complete)]))
        self.assertHandsAsLogged(complete, logged, "autoplay")
        self.assertEqual({r["chooser"] for r in rows}, {"autoplay"})
        self.assertEqual({r["cost"] for r in complete}, {0.0})

    def test_KilledMidPlayLeavesASoundHistory(self):
        self.start_autoplay(("--seed", "33"))

        def complete_hands():
            if not os.path.exists(self.history):
                return 0
            return query(self.history, "SELECT count(*) FROM hands WHERE complete")[0][0]
        wait_for("four hands recorded", lambda: complete_hands() >= 4, timeout=300,
                 interval=0.2)
        seen = complete_hands()
        os.killpg(self.session.assistant.pid, signal.SIGKILL)
        self.session.assistant.wait()
        self.session.stop_table()

        self.assertEqual(query(self.history, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(query(self.history, "SELECT ended IS NULL FROM sessions"), [(1,)])
        rows = [r for r in self.hands_of(1) if r["complete"]]
        logged = self.session.hands()
        self.assertGreaterEqual(len(rows), seen)
        # A hand drawn in the last moment may have been logged by the table and not yet seen.
        self.assertGreaterEqual(len(rows) + 1, len(logged))
        self.assertHandsAsLogged(rows, logged[:len(rows)], "autoplay")

    def test_TwoWritersOneHistory(self):
        # quillon-play on a second desktop and table, writing the same history at once.
        other = Desktop(self.work.path).start()
        try:
            other_log = os.path.join(self.work.path, "other.jsonl")
            table2 = other.spawn([find_binary(BUILD_DIR, "quillon-table"), "--seed", "35",
                                  "--hand-log", other_log], "table2.log")
            ini = os.path.join(self.work.path, "play.ini")
            with open(ini, "w") as f:
                f.write("[SPEED]\nPlaySpeed:=100\n[STRATEGY]\nStrategy:=best\n")
            self.start_autoplay(("--seed", "34"))
            play = other.spawn([find_binary(BUILD_DIR, "quillon-play"), "--settings", ini,
                                "--display", other.display, "--history", self.history,
                                "--hands", "8"], "play.log")
            self.session.wait_hands(8, timeout=600)
            self.session.press("STOP")
            self.session.close_assistant()
            self.assertEqual(play.wait(timeout=600), 0)
            table2.terminate()
        finally:
            other.stop()
        with open(os.path.join(self.work.path, "play.log")) as f:
            self.assertNotIn("hand history", f.read())
        self.assertEqual(query(self.history, "PRAGMA integrity_check"), [("ok",)])
        sessions = dict(query(self.history, "SELECT program, id FROM sessions"
                              " WHERE ended IS NOT NULL"))
        self.assertEqual(set(sessions), {"quillon", "quillon-play"})
        mine = [r for r in self.hands_of(sessions["quillon"]) if r["complete"]]
        theirs = self.hands_of(sessions["quillon-play"])
        self.assertHandsAsLogged(mine, self.session.hands()[:len(mine)], "autoplay")
        self.assertGreaterEqual(len(mine), 8)
        self.assertHandsAsLogged([r for r in theirs if r["complete"]], read_hand_log(other_log),
                                 "autoplay")
        self.assertEqual(len([r for r in theirs if r["complete"]]), 8)


def main():
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
