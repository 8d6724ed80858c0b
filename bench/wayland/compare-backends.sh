#!/usr/bin/env bash
# The Wayland desktop port beside the X11 port on the same practice table in the same run,
# inside a private headless Wayland desktop (scripts/wayland-session): the dealt-screen poll
# and the idle CPU of each, with the compositor's CPU in the same seconds.
# Needs build/default built (bench_wayland).
#   bench/wayland/compare-backends.sh [POLLS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
polls="${1:-300}"
seconds="${2:-20}"
exec scripts/wayland-session build/default/bench/wayland/bench_wayland --polls "$polls" \
  --seconds "$seconds"
