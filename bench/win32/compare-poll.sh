#!/usr/bin/env bash
# The dealt-screen poll on X11 and on Win32 under Wine, measured one after the other in the
# same run on this machine. Needs build/default (bench_monitor) and build/windows built.
#   bench/win32/compare-poll.sh [POLLS]
set -euo pipefail
cd "$(dirname "$0")/../.."
polls="${1:-300}"
echo "== X11 (Xvfb + fluxbox, quillon-table)"
build/default/bench/monitor/bench_monitor --polls "$polls" --seconds 1 | sed -n '/^Poll of the dealt/,/cards read/p'
echo "== Win32 under Wine (Xvfb + fluxbox, quillon-table.exe)"
scripts/wine-session bash -c "\$WINELOADER build/windows/bench/win32/bench_win32_poll.exe --polls $polls"
