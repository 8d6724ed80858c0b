#!/usr/bin/env bash
# Where a Windows program's working set goes under Wine: the program is started on a private
# desktop (scripts/wine-session), and 1.5 s after its first paint (as the footprint bench
# reads it) the resident memory of its Wine process is summed by mapping from
# /proc/PID/smaps: each DLL or shared object by file, and the anonymous memory by kind.
# Needs build/windows built.
#   bench/win32/working-set-maps.sh [PROGRAM.exe [ARG...]]
# Without a program: quillon.exe (with the ticker pointed at a closed loopback port, as the
# footprint bench runs it), then the minimal window the bench compares it with.
set -euo pipefail
cd "$(dirname "$0")/../.."
export QUILLON_MAPS_ARGS
if [ $# -gt 0 ]; then
  QUILLON_MAPS_ARGS=$(printf '%q ' "$@")
else
  QUILLON_MAPS_ARGS=""
fi
scripts/wine-session bash -c '
  set -euo pipefail
  w=build/windows
  report() {  # PROGRAM [ARG...]
    local dir note pid
    dir=$(mktemp -d)
    note="$dir/first-paint"
    # Each program from a folder of its own, with its private helpers beside it.
    cp "$1" "$dir/"
    for helper in "$w"/modules/*.exe; do if [ -e "$helper" ]; then cp "$helper" "$dir/"; fi; done
    local exe="$dir/$(basename "$1")"
    shift
    QUILLON_FIRST_PAINT_FILE="$(winepath -w "$note" 2>/dev/null || echo "$note")" \
      "$WINELOADER" "$exe" "$@" >"$dir/log" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do [ -s "$note" ] && break; sleep 0.05; done
    if [ ! -s "$note" ]; then echo "no first paint from $exe" >&2; kill "$pid"; return 1; fi
    sleep 1.5
    echo "== $(basename "$exe") $*"
    grep -E "^(VmRSS|RssAnon|RssFile|RssShmem|Threads)" "/proc/$pid/status" | tr -s "\t " " "
    echo "threads: $(cat /proc/$pid/task/*/comm | tr "\n" " ")"
    # Rss by mapping: files by name, anonymous memory by its label, in KiB, largest first.
    awk "
      /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? \$6 : \"[anonymous]\"; sub(/.*\\//, \"\", name); next }
      /^Rss:/ { rss[name] += \$2; total += \$2 }
      END { for (n in rss) if (rss[n] > 0) printf \"%8d KiB  %s\\n\", rss[n], n; printf \"%8d KiB  total\\n\", total }
    " "/proc/$pid/smaps" | sort -rn | head -40
    # The anonymous mappings by size, for the stacks and heaps among them.
    echo "-- anonymous mappings with resident pages (size KiB, Rss KiB):"
    awk "
      /^[0-9a-f]+-[0-9a-f]+ / { anon = (NF < 6); range = \$1; next }
      /^Size:/ { size = \$2 }
      /^Rss:/ { if (anon && \$2 > 0) printf \"%8d %8d  %s\\n\", size, \$2, range }
    " "/proc/$pid/smaps" | sort -k2 -rn | head -25
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
  }
  if [ -n "$QUILLON_MAPS_ARGS" ]; then
    eval "report $QUILLON_MAPS_ARGS"
  else
    report "$w/ui/win32/quillon.exe" --ticker-url http://127.0.0.1:9/ticker.txt
    report "$w/bench/win32/bench_minimal_win32_window.exe"
  fi
'
