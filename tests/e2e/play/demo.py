#!/usr/bin/env python3
"""Quillon's demo: the practice table and the assistant side by side, START pressed with a
real (XTest) click, the assistant playing hand after hand. With --browser the table is the
web page in Chromium, as a player has the game today."""

import argparse
import collections
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import BrowserTable  # noqa: E402
from quillon_e2e import Desktop, E2EError, Workdir, wait_for  # noqa: E402
from session import ROOT, Session, reference_picture  # noqa: E402


def display_usable():
    if not os.environ.get("DISPLAY"):
        return False
    return subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0


class Shot:
    def __init__(self, desktop, path):
        self.desktop, self.path = desktop, path

    def save(self, target):
        subprocess.run(["convert", self.path, target], check=True)


def dealt_picture(session):
    path = os.path.join(session.workdir, "dealt.ppm")
    shot = session.desktop.screenshot(path)
    if not shot.find(reference_picture(297)):
        return None
    panel, _x, _y = session.assistant_region(shot)
    if any(panel.find(reference_picture(i)) for i in (299, 300, 301)):
        return None
    return Shot(session.desktop, path)


def print_hand(h):
    print("hand %d: bet %d, %s, paid %d, tokens %d" % (
        h["hand"], h["bet"], h["category"], h["payout"], h["tokens"]))


def summary(hands, start_tokens):
    lines = ["hands played: %d" % len(hands)]
    end_tokens = hands[-1]["tokens"] if hands else start_tokens
    lines.append("tokens at start: %d" % start_tokens)
    lines.append("tokens at end: %d" % end_tokens)
    paying = collections.Counter(h["category"] for h in hands if h["payout"] > 0)
    if paying:
        lines.append("paying hands:")
        for category, count in paying.most_common():
            lines.append("  %-22s %d" % (category, count))
    else:
        lines.append("paying hands: none")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(
        prog="scripts/demo",
        description="Runs the practice table and the Quillon assistant side by side and lets "
                    "the assistant play. Without a display it starts its own Xvfb + fluxbox.")
    parser.add_argument("--hands", type=int, metavar="N",
                        help="stop after N hands, close both programs and print a summary")
    parser.add_argument("--hand-log", metavar="FILE", help="the table's hand log (JSON lines)")
    parser.add_argument("--screenshot", metavar="FILE",
                        help="a PNG of the desktop while a hand is dealt")
    parser.add_argument("--seed", type=int, default=2026, help="the table's shuffle seed")
    parser.add_argument("--browser", action="store_true",
                        help="play the table as a web page in Chromium (in a network namespace "
                             "with loopback only) instead of quillon-table")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "default"),
                        help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.hands is not None and args.hands < 1:
        parser.error("--hands takes a positive number")

    work = Workdir("quillon-demo-")
    desktop = Desktop(work.path)
    if display_usable():
        print("demo: using display %s" % os.environ["DISPLAY"])
        desktop.display = os.environ["DISPLAY"]
    else:
        desktop.start()
        print("demo: started Xvfb + fluxbox on %s" % desktop.display)

    hand_log = os.path.abspath(args.hand_log) if args.hand_log else None
    if hand_log and os.path.exists(hand_log):
        os.remove(hand_log)
    session = Session(desktop, args.build_dir, work.path)
    browser = BrowserTable(desktop, args.build_dir, work.path) if args.browser else None
    start_tokens = 1000
    try:
        if browser:
            if hand_log:
                browser.hand_log = hand_log
            browser.start("seed=%d&tokens=%d" % (args.seed, start_tokens), position=(0, 0),
                          size=(640, 900))
            print("demo: the table is a web page in Chromium")
            # The session follows the page's hand log and watches Chromium as the table.
            session.hand_log = browser.hand_log
            session.table = browser.proc
        else:
            session.start_table("--seed", str(args.seed), "--tokens", str(start_tokens),
                                hand_log=hand_log)
        session.start_assistant()
        print("demo: table and assistant are up; pressing START")
        session.press("START", timeout=60)

        if args.screenshot:
            # Wait for a dealt hand (DRAW on the canvas) that the assistant already shows
            # (no bet or deal advice left in its panel), and keep that picture.
            wait_for("a dealt hand on both windows", lambda: dealt_picture(session),
                     timeout=120, interval=0.2).save(os.path.abspath(args.screenshot))
            print("demo: screenshot written to %s" % args.screenshot)

        if args.hands is None:
            print("demo: playing until interrupted (Ctrl-C)")
            shown = 0
            while True:
                hands = session.hands()
                for h in hands[shown:]:
                    print_hand(h)
                shown = len(hands)
                session._check_alive()
                time.sleep(0.5)
        else:
            started = time.monotonic()
            shown = 0
            while shown < args.hands:
                session.wait_hands(shown + 1, timeout=120)
                hands = session.hands()
                for h in hands[shown:args.hands]:
                    print_hand(h)
                shown = len(hands)
            session.press("STOP")
            elapsed = time.monotonic() - started
            session.stop()
            print()
            print(summary(session.hands()[:args.hands], start_tokens))
            print("time: %.0f s" % elapsed)
        return 0
    except KeyboardInterrupt:
        print("\ndemo: interrupted")
        print(summary(session.hands(), start_tokens))
        return 0
    except E2EError as e:
        print("demo: %s (logs in %s)" % (e, work.path), file=sys.stderr)
        return 1
    finally:
        session.stop()
        if browser:
            browser.stop()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
