#!/usr/bin/env python3
"""Run inside a fresh network namespace (unshare -n): brings loopback up, starts the web
table's server with its output in a file, and once it listens becomes Chromium.

    browser_launch.py SERVER_LOG -- SERVER ARGV... -- CHROMIUM ARGV...
"""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1


def end_with_parent():
    """Asks for SIGTERM when the parent ends, so that a test killed outright (a ctest
    timeout) leaves no browser or server behind. Kept across exec."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def main():
    args = sys.argv[1:]
    if len(args) < 4 or args[1] != "--" or "--" not in args[2:]:
        print(__doc__, file=sys.stderr)
        return 2
    end_with_parent()
    if os.getppid() == 1:
        return 1  # the parent is already gone
    server_log = args[0]
    split = args.index("--", 2)
    server, chromium = args[2:split], args[split + 1:]
    if subprocess.run(["ip", "link", "set", "lo", "up"]).returncode != 0:
        print("browser: cannot bring loopback up in the namespace", file=sys.stderr)
        return 1
    with open(server_log, "ab") as log:
        proc = subprocess.Popen(server, stdout=log, stderr=subprocess.STDOUT,
                                preexec_fn=end_with_parent)
    deadline = time.monotonic() + 20
    while True:
        with open(server_log, "rb") as f:
            if b"serving http://" in f.read():
                break
        if proc.poll() is not None:
            print("browser: the page server ended with status %d" % proc.returncode,
                  file=sys.stderr)
            return 1
        if time.monotonic() > deadline:
            print("browser: the page server did not start within 20 s", file=sys.stderr)
            return 1
        time.sleep(0.05)
    # The server stays our child's child: the same process group, stopped with us.
    os.execv(chromium[0], chromium)


if __name__ == "__main__":
    sys.exit(main())
