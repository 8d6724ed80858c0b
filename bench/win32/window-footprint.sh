#!/usr/bin/env bash
# quillon.exe under Wine beside references measured in the same run: its start-up to the
# first paint and its working set beside a minimal Win32 window (bench_win32_window.exe), then
# its CPU beside quillon-watch.exe while each follows an idle practice table on its dealt
# screen. The CPU is the kernel's account of the Wine process (utime + stime of all its
# threads in /proc/PID/stat), since Wine gives no other process's CPU times.
# Needs build/windows built.
#   bench/win32/window-footprint.sh [STARTS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
starts="${1:-5}"
seconds="${2:-10}"
scripts/wine-session bash -c '
  set -euo pipefail
  w=build/windows
  starts='"$starts"' seconds='"$seconds"'
  "$WINELOADER" "$w/bench/win32/bench_win32_window.exe" --starts "$starts"

  # CPU seconds of a process and its threads so far, from the kernel.
  cpu() { awk -v hz="$(getconf CLK_TCK)" "{ print (\$14 + \$15) / hz }" "/proc/$1/stat"; }
  share() {  # share of one core over $seconds, after 3 s to settle: PROGRAM [ARG...]
    "$WINELOADER" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 3
    local a t0 b t1
    a=$(cpu "$pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    b=$(cpu "$pid"); t1=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" "BEGIN { printf \"%.2f\", 100 * (b - a) / (t1 - t0) }"
  }

  dir=$(mktemp -d)
  cp "$w/ui/win32/quillon.exe" "$w/ui/win32/quillon-fetch.exe" "$dir/"
  "$WINELOADER" "$w/sim/quillon-table.exe" --seed 5 >/dev/null 2>&1 &
  table=$!
  sleep 3
  "$WINELOADER" "$w/bench/win32/bench_win32_window.exe" --deal
  watch=$(share "$w/cli/watch/quillon-watch.exe")
  window=$(share "$dir/quillon.exe" --ticker-url http://127.0.0.1:9/ticker.txt)
  echo "CPU following an idle table on its dealt screen, over $seconds s each:"
  awk -v q="$window" -v w="$watch" "BEGIN { printf \"  quillon.exe %.2f %% of a core   quillon-watch.exe %.2f %%   ratio %.2f\n\", q, w, (w > 0 ? q / w : 0) }"
  kill "$table" 2>/dev/null || true
  rm -rf "$dir"
'
