# shellcheck shell=bash
# A private X desktop for scripts: Xvfb on a free display (the server picks it through
# -displayfd, so concurrent runs never collide) plus the fluxbox window manager.
#
#   source scripts/lib/xsession.sh
#   xsession_start            # exports DISPLAY; fails with a message if nothing came up
#   ...                       # run programs on "$DISPLAY"
#   xsession_stop             # also safe to call from an EXIT trap, and more than once
#
# XSESSION_SIZE (default 1280x1024) sets the screen size; XSESSION_WM=0 skips fluxbox.
# XSESSION_DIR holds the logs (xvfb.log, fluxbox.log) while the session runs.

XSESSION_XVFB_PID=""
XSESSION_WM_PID=""
XSESSION_DIR=""
XSESSION_OLD_DISPLAY="${DISPLAY-}"

# Waits up to $1 tenths of a second for the command in the remaining arguments to succeed.
_xsession_poll() {
  local tries=$1
  shift
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

_xsession_has_wm() {
  local out
  out=$(xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
  [[ $out == *"window id"* ]]
}

xsession_start() {
  local size="${XSESSION_SIZE:-1280x1024}"
  XSESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillon-xs-XXXXXX") || return 1
  local numfile="$XSESSION_DIR/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$numfile" </dev/null >"$XSESSION_DIR/xvfb.log" 2>&1 &
  XSESSION_XVFB_PID=$!
  if ! _xsession_poll 300 grep -qs '^[0-9][0-9]*$' "$numfile"; then
    echo "xsession: Xvfb did not come up; its log:" >&2
    tail -n 20 "$XSESSION_DIR/xvfb.log" >&2
    xsession_stop
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$numfile")"

  if [ "${XSESSION_WM:-1}" != 0 ]; then
    # A home of its own keeps parallel sessions apart; no wallpaper setter at start.
    mkdir -p "$XSESSION_DIR/.fluxbox"
    cat >"$XSESSION_DIR/.fluxbox/init" <<INIT
session.configVersion: 13
session.styleOverlay: $XSESSION_DIR/.fluxbox/overlay
session.screen0.rootCommand:
session.screen0.workspaces: 1
session.screen0.toolbar.tools: iconbar, systemtray
INIT
    echo "background: none" >"$XSESSION_DIR/.fluxbox/overlay"
    HOME="$XSESSION_DIR" fluxbox </dev/null >"$XSESSION_DIR/fluxbox.log" 2>&1 &
    XSESSION_WM_PID=$!
    if ! _xsession_poll 300 _xsession_has_wm "$DISPLAY"; then
      echo "xsession: fluxbox did not come up on $DISPLAY; its log:" >&2
      tail -n 20 "$XSESSION_DIR/fluxbox.log" >&2
      xsession_stop
      return 1
    fi
  fi
  return 0
}

# Stops a process we started: SIGTERM, then SIGKILL if it is still there after 5 s.
_xsession_end() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  _xsession_poll 50 eval "! kill -0 $pid 2>/dev/null" || kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
}

xsession_stop() {
  # The server first: fluxbox leaves by itself once its display is gone.
  _xsession_end "$XSESSION_XVFB_PID"
  _xsession_end "$XSESSION_WM_PID"
  XSESSION_XVFB_PID=""
  XSESSION_WM_PID=""
  if [ -n "$XSESSION_DIR" ]; then
    rm -rf "$XSESSION_DIR"
    XSESSION_DIR=""
  fi
  if [ -n "$XSESSION_OLD_DISPLAY" ]; then
    export DISPLAY="$XSESSION_OLD_DISPLAY"
  else
    unset DISPLAY
  fi
}
