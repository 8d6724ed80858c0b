#!/usr/bin/env bash
# scripts/lib/xsession.sh: a session comes up with a window manager on its own display and
# goes away completely.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/lib/xsession.sh"
trap xsession_stop EXIT
unset DISPLAY
XSESSION_OLD_DISPLAY=""
xsession_start
[ -n "${DISPLAY-}" ] || { echo "DISPLAY not set"; exit 1; }
info=$(xdpyinfo)
wm=$(xprop -root _NET_SUPPORTING_WM_CHECK)
[[ $wm == *"window id"* ]] || { echo "no window manager"; exit 1; }
[[ $info =~ dimensions:\ *1280x1024\ pixels ]] || { echo "wrong screen size"; exit 1; }
xvfb=$XSESSION_XVFB_PID
wm=$XSESSION_WM_PID
dir=$XSESSION_DIR
xsession_stop
if kill -0 "$xvfb" 2>/dev/null || kill -0 "$wm" 2>/dev/null; then echo "left running"; exit 1; fi
[ ! -e "$dir" ] || { echo "left $dir behind"; exit 1; }
[ -z "${DISPLAY-}" ] || { echo "DISPLAY still set"; exit 1; }
echo "xsession: ok"
