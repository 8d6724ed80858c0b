#!/usr/bin/python3
"""One search of a 1920x1080 window for the game's logo, ours beside OpenCV's matchTemplate
on the very same capture, in one run.

bench_picture_search captures the window (MIT-SHM) and searches it, many rounds, and writes
its last capture and the logo as PPM files; this script then times OpenCV's matchTemplate
(squared differences, the exact-match measure) on those files and compares the CPU each
takes per search: ours is the capture plus the search, OpenCV's is matchTemplate alone (its
capture not counted). CPU is each process's own (all its threads); the X server's share of
a capture is in neither figure.

    bench/monitor/picture_search_vs_opencv.py [--build-dir build/default] [--rounds N]

Needs Debian's python3-opencv for the system Python (/usr/bin/python3): it is a benchmark
dependency only, not installed by scripts/setup.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

try:
    import cv2
    import numpy
except ImportError:
    sys.exit("picture_search_vs_opencv: OpenCV for Python is missing: install it with\n"
             "    apt-get install python3-opencv\n"
             "and run this with /usr/bin/python3 (the system Python that package is for)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# What the issue asks of one search: at most this much CPU, and this many times cheaper.
MAX_CPU_MS = 3.0
MIN_RATIO = 100.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--opencv-rounds", type=int, default=10)
    args = parser.parse_args()
    bench = os.path.join(args.build_dir, "bench", "monitor", "bench_picture_search")
    if not os.access(bench, os.X_OK):
        sys.exit("picture_search_vs_opencv: %s is not built (cmake --build --preset default "
                 "--target bench_picture_search)" % bench)

    with tempfile.TemporaryDirectory(prefix="quillon-search-vs-opencv-") as dump:
        ours = subprocess.run([bench, "--rounds", str(args.rounds), "--dump", dump],
                              capture_output=True, text=True)
        sys.stdout.write(ours.stdout)
        if ours.returncode != 0:
            sys.exit("picture_search_vs_opencv: bench_picture_search failed:\n" + ours.stderr)
        shm = re.search(r"^MIT-SHM +capture ([\d.]+) ms wall ([\d.]+) ms cpu; search ([\d.]+) ms "
                        r"wall ([\d.]+) ms cpu; found at the right place (\d+) of (\d+)",
                        ours.stdout, re.M)
        if not shm:
            sys.exit("picture_search_vs_opencv: no MIT-SHM figures in bench_picture_search's "
                     "output")
        capture_wall, capture_cpu, search_wall, search_cpu = map(float, shm.group(1, 2, 3, 4))
        found, rounds = int(shm.group(5)), int(shm.group(6))
        where = re.search(r"canvas at (\d+),(\d+)", ours.stdout)
        image = cv2.imread(os.path.join(dump, "capture.ppm"), cv2.IMREAD_COLOR)
        logo = cv2.imread(os.path.join(dump, "logo.ppm"), cv2.IMREAD_COLOR)
    if image is None or logo is None:
        sys.exit("picture_search_vs_opencv: OpenCV could not read the capture")

    cv2.matchTemplate(image, logo, cv2.TM_SQDIFF)  # warm-up, as ours had one capture before
    cpu = wall = 0.0
    for _ in range(args.opencv_rounds):
        w0, c0 = time.perf_counter(), time.process_time()
        scores = cv2.matchTemplate(image, logo, cv2.TM_SQDIFF)
        least, _, at, _ = cv2.minMaxLoc(scores)
        wall += time.perf_counter() - w0
        cpu += time.process_time() - c0
    cv_wall = wall / args.opencv_rounds * 1000
    cv_cpu = cv_cpu_ms = cpu / args.opencv_rounds * 1000
    expected = (int(where.group(1)) + 38, int(where.group(2)) + 39) if where else None
    print("OpenCV %s matchTemplate (TM_SQDIFF) + minMaxLoc on the same %dx%d capture, %d threads:"
          " %.3f ms wall %.3f ms cpu; best place %d,%d (difference %d)%s"
          % (cv2.__version__, image.shape[1], image.shape[0], cv2.getNumThreads(), cv_wall,
             cv_cpu, at[0], at[1], int(least),
             "" if expected is None else
             (", the logo's place" if tuple(at) == expected and least == 0 else
              ", NOT the logo's place %d,%d" % expected)))

    ours_cpu = capture_cpu + search_cpu
    ours_wall = capture_wall + search_wall
    ratio = cv_cpu_ms / ours_cpu if ours_cpu > 0 else float("inf")
    wall_ratio = cv_wall / ours_wall if ours_wall > 0 else float("inf")
    print("ours (MIT-SHM capture + search): %.3f ms cpu, %.3f ms wall per search; found at the "
          "right place %d of %d" % (ours_cpu, ours_wall, found, rounds))
    print("OpenCV's matchTemplate alone costs %.0f times our CPU (%.0f times our wall time)"
          % (ratio, wall_ratio))
    ok = ours_cpu <= MAX_CPU_MS and ratio >= MIN_RATIO and found == rounds
    print("target: at most %.1f ms of CPU and at least %.0f times cheaper: %s"
          % (MAX_CPU_MS, MIN_RATIO, "met" if ok else "NOT met"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
